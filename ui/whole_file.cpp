#include "ui/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QObject>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ui/error_box.h"

namespace clausemill {

namespace {

namespace fs = std::filesystem;

fs::path toFsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString fromFsPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::string reasonOf(int error) { return std::generic_category().message(error); }

[[noreturn]] void cannotWrite(const QString& path, const std::string& reason,
                              std::string details = {}) {
    const QString message =
        QObject::tr("Cannot write file %1: %2").arg(path, QString::fromStdString(reason));
    throw ExplainedError(message.toStdString(), std::move(details));
}

// What a path that is not a regular file is, in words.
QString kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo: return QObject::tr("a FIFO");
    case fs::file_type::character:
    case fs::file_type::block: return QObject::tr("a device");
    case fs::file_type::socket: return QObject::tr("a socket");
    default: return QObject::tr("not a file");
    }
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

WholeFile::WholeFile(QString path) : path_(std::move(path)) {
    const fs::path asNamed = toFsPath(path_);
    std::error_code error;
    const fs::file_status status = fs::status(asNamed, error);
    fs::path target = asNamed;
    if (fs::exists(status)) {
        if (fs::is_directory(status)) cannotWrite(path_, reasonOf(EISDIR));
        if (!fs::is_regular_file(status)) {
            cannotWrite(path_, QObject::tr("not a regular file").toStdString(),
                        QObject::tr("It is %1. Saving replaces the file named by a new one, which "
                                    "would put a regular file in its place, so only a regular "
                                    "file or a new name can be saved to.")
                            .arg(kindOf(status.type()))
                            .toStdString());
        }
        target = fs::canonical(asNamed, error);  // a link stays a link to the new file
        if (error) cannotWrite(path_, error.message());
    } else if (error && error != std::errc::no_such_file_or_directory) {
        cannotWrite(path_, error.message());
    }
    target_ = fromFsPath(target);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) cannotWrite(path_, reasonOf(errno));
    temporary_ = QFile::decodeName(QByteArray::fromStdString(pattern));
}

WholeFile::~WholeFile() {
    if (!committed_) discard();
}

void WholeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

void WholeFile::fail(int error) const { cannotWrite(path_, reasonOf(error)); }

void WholeFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Nothing replaces the target until the bytes are on the disk: a full disk, a quota or a
// network file system may tell of a failed write only at fsync or close.
void WholeFile::commit() {
    struct stat existing {};
    const mode_t mode = ::stat(QFile::encodeName(target_).constData(), &existing) == 0
                            ? existing.st_mode & 07777
                            : newFileMode();
    if (::fchmod(fd_, mode) != 0) fail(errno);
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    const QByteArray from = QFile::encodeName(temporary_);
    if (::rename(from.constData(), QFile::encodeName(target_).constData()) != 0) fail(errno);
    committed_ = true;
}

// ---- as a device

WholeFileDevice::WholeFileDevice(WholeFile& file) : file_(file) { open(QIODevice::WriteOnly); }

void WholeFileDevice::commit() {
    if (failure_) std::rethrow_exception(failure_);
    file_.commit();
}

qint64 WholeFileDevice::readData(char*, qint64) { return -1; }

qint64 WholeFileDevice::writeData(const char* data, qint64 size) {
    if (failure_) return -1;
    try {
        file_.write(std::string_view(data, static_cast<std::size_t>(size)));
    } catch (...) {
        failure_ = std::current_exception();
        return -1;
    }
    return size;
}

}  // namespace clausemill
