#include "ui/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QObject>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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

// Where a chain of symbolic links that ends at nothing leads: the file a save through it
// makes, as editors write through a link. A relative link is resolved from its own folder by
// the system, so a linked folder on the way counts as it does in any path.
fs::path endOfLinks(fs::path path, const QString& named) {
    std::error_code error;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        if (hops == 40) cannotWrite(named, reasonOf(ELOOP));
        const fs::path to = fs::read_symlink(path, error);
        if (error) cannotWrite(named, error.message());
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

// A new file beside target, ".NAME.XXXXXX", made as the system makes a new file at target:
// 0666 less the umask, or what the folder's default ACL gives. The umask is never set to be
// read: another thread creating a file at that instant would get it too.
int createBeside(const fs::path& folder, const fs::path& target, std::string& made) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + ".";
        for (int k = 0; k < 6; ++k) name += kLetters[letter(random)];
        made = (folder / name).string();
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The folder's entries on the disk: until then a crash can undo the rename. 0, or the reason
// it failed; a file system that cannot sync a folder (EINVAL) keeps its entries its own way.
int syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == EINVAL ? 0 : error;
}

}  // namespace

WholeFile::WholeFile(QString path) : path_(std::move(path)) {
    const fs::path asNamed = toFsPath(path_);
    std::error_code error;
    const fs::file_status status = fs::status(asNamed, error);
    fs::path target = asNamed;
    std::optional<mode_t> mode;  // an existing target's, which the new file takes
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
        mode = static_cast<mode_t>(status.permissions()) & 07777;
    } else if (error && error != std::errc::no_such_file_or_directory) {
        cannotWrite(path_, error.message());
    } else {
        target = endOfLinks(asNamed, path_);  // a link to nothing yet stays a link, to the file
    }
    target_ = fromFsPath(target);
    folder_ = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string made;
    fd_ = createBeside(folder_, target, made);
    if (fd_ < 0) {
        const int reason = errno;
        cannotWrite(path_, reasonOf(reason),
                    target == asNamed ? std::string()
                                      : QObject::tr("It is a link to %1.").arg(target_).toStdString());
    }
    temporary_ = QFile::decodeName(QByteArray::fromStdString(made));
    // Before any byte is written: the text is never readable by more than the target allows.
    if (mode && ::fchmod(fd_, *mode) != 0) {
        const int reason = errno;
        discard();  // no destructor runs for a constructor that throws
        fail(reason);
    }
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
// network file system may tell of a failed write only at fsync or close. The rename is on the
// disk once the folder is synced too.
void WholeFile::commit() {
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    const QByteArray from = QFile::encodeName(temporary_);
    if (::rename(from.constData(), QFile::encodeName(target_).constData()) != 0) fail(errno);
    committed_ = true;
    if (const int error = syncFolder(folder_)) {
        cannotWrite(path_, reasonOf(error),
                    QObject::tr("The file is saved, but the system could not put its folder's "
                                "entries on the disk: after a crash the save may be lost.")
                        .toStdString());
    }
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
