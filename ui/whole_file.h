#pragma once
// Writing a file whole or not at all, for "Save report as", "Export as PDF" and the list
// editor's "Save as": the bytes go to a temporary file beside the target, which replaces the
// target only once every byte is on the disk, and the folder is synced after, so the save
// survives a crash. Every failure is told with the system's own reason ("No space left on
// device"), and a failed or abandoned write leaves no part of a file behind. A target that is
// not a regular file (a FIFO, a device, a socket, a folder) is refused before anything is
// written: it would be replaced by a regular file, which as root would turn /dev/null into
// one. A symbolic link stays a link: the file it names is written, made if it does not exist
// yet, as editors write through a link.

#include <QIODevice>
#include <QString>
#include <exception>
#include <filesystem>
#include <string_view>

namespace clausemill {

class WholeFile {
public:
    /// Opens a temporary file beside path (through a link, beside the file it names), with the
    /// permissions of the file it replaces, or those the system gives a new file there. Throws
    /// ExplainedError "Cannot write file PATH: REASON" when path is not a regular file or no
    /// file can be made there.
    explicit WholeFile(QString path);
    /// Removes the temporary file unless commit() succeeded.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    /// Appends bytes; throws as the constructor does, with the reason the write failed for.
    void write(std::string_view bytes);
    /// Puts the file on the disk and in path's place; throws as write() does, leaving path as
    /// it was. A folder that cannot be synced after the rename is told too, the file in place.
    void commit();

    const QString& path() const { return path_; }

private:
    [[noreturn]] void fail(int error) const;
    void discard();

    QString path_;       // as the user named it, for messages
    QString target_;     // the file that is replaced: path_, or what a link at path_ names
    std::filesystem::path folder_;  // target_'s
    QString temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

/// A WholeFile as a device that Qt writes to (the PDF writer): a failed write is kept, and
/// rethrown by commit(), so an error Qt's writer does not check is still told.
class WholeFileDevice : public QIODevice {
public:
    explicit WholeFileDevice(WholeFile& file);

    /// Rethrows the first failed write, if any; otherwise commits the file.
    void commit();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    WholeFile& file_;
    std::exception_ptr failure_;
};

}  // namespace clausemill
