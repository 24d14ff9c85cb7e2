#pragma once
// A folder where no file can grow past 64 KiB, for the window's saves onto a full disk: a
// small tmpfs where this process may mount one (as root), so a write fails as on a full disk
// ("No space left on device"); elsewhere the process's file-size limit while the FullDisk
// lives, so it fails with "File too large". Either way the write fails as the system fails it.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <string>
#include <system_error>

namespace clausemill::uitest {

class FullDisk {
public:
    static constexpr long Bytes = 64 * 1024;

    FullDisk() {
        const QByteArray where = QFile::encodeName(dir_.path());
        const std::string options = "size=" + std::to_string(Bytes);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
            reason_ = QString::fromStdString(std::generic_category().message(ENOSPC));
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = static_cast<rlim_t>(Bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        reason_ = QString::fromStdString(std::generic_category().message(EFBIG));
    }
    ~FullDisk() {
        if (mounted_) {
            ::umount(QFile::encodeName(dir_.path()).constData());
        } else {
            ::setrlimit(RLIMIT_FSIZE, &previous_);
            ::signal(SIGXFSZ, previousSignal_);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    /// The files in the folder.
    QStringList files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    /// The system's reason a write there fails.
    const QString& reason() const { return reason_; }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    rlimit previous_{};
    sighandler_t previousSignal_ = SIG_DFL;
    QString reason_;
};

}  // namespace clausemill::uitest
