// WholeFile, the whole-or-nothing save under every command that writes a file: the
// permissions a saved file gets (and has while it is written), saving through a symbolic link
// to a file not made yet, and the folder put on the disk after the rename.

#include "ui/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>

#include "ui/error_box.h"

namespace clausemill {
namespace {

class WholeFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    static QByteArray readAll(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static mode_t modeOf(const QString& file) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
        return status.st_mode & 07777;
    }
    static bool isLink(const QString& file) {
        struct stat status {};
        return ::lstat(QFile::encodeName(file).constData(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    static void link(const QByteArray& to, const QString& at) {
        ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(at).constData()), 0) << to.constData();
    }
    /// The temporary files beside the targets.
    QStringList hidden() const {
        return QDir(dir_.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    }
    /// Saves bytes to file, or returns the box's text and informative text.
    static std::pair<QString, QString> save(const QString& file, std::string_view bytes) {
        try {
            WholeFile whole(file);
            whole.write(bytes);
            whole.commit();
        } catch (const ExplainedError& error) {
            return {QString::fromStdString(error.what()), QString::fromStdString(error.details())};
        }
        return {};
    }

    QTemporaryDir dir_;
};

// A new file gets what the system gives a new file (0666 less the umask); a replaced one keeps
// its own permissions, and the text is never readable by more than they allow, not even while
// it is written. The umask is left as it was.
TEST_F(WholeFileTest, PermissionsAreTheReplacedFilesOrANewFilesAndHoldWhileWriting) {
    struct Row {
        const char* name;
        mode_t umask;
        int existing;  // the target's mode before, or -1 for none
        mode_t saved;
    };
    const Row rows[] = {
        {"new_umask_022", 022, -1, 0644},
        {"new_umask_077", 077, -1, 0600},
        {"new_umask_002", 002, -1, 0664},
        {"private_file_under_a_lax_umask", 0, 0600, 0600},
        {"group_readable_file", 077, 0640, 0640},
        {"read_only_file", 022, 0444, 0444},
    };
    const mode_t before = ::umask(022);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QString::fromLatin1(row.name));
        if (row.existing >= 0) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(row.existing)), 0);
        }
        ::umask(row.umask);
        {
            WholeFile whole(file);
            whole.write("new");
            ASSERT_EQ(hidden().size(), 1);
            EXPECT_EQ(modeOf(path(hidden().front())), row.saved) << "while it is written";
            whole.commit();
        }
        EXPECT_EQ(::umask(row.umask), row.umask);
        EXPECT_EQ(modeOf(file), row.saved);
        EXPECT_EQ(readAll(file), "new");
        EXPECT_TRUE(hidden().isEmpty());
    }
    ::umask(before);
}

// A symbolic link to a file not made yet is saved through, as editors do: the file it names is
// made, and the link stays a link. One that leads nowhere a file can be made is refused with
// the reason and where it leads; a loop is refused. Nothing is left behind either way.
TEST_F(WholeFileTest, ALinkToNothingYetIsSavedThroughAndStaysALink) {
    const mode_t before = ::umask(022);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    link("sub/made.txt", path(QStringLiteral("relative")));
    link(QFile::encodeName(path(QStringLiteral("absolute.txt"))), path(QStringLiteral("absolute")));
    link("second", path(QStringLiteral("first")));
    link("sub/chained.txt", path(QStringLiteral("second")));
    // Resolved from the link's own folder: sub/up names ../up.txt beside sub.
    link("../up.txt", path(QStringLiteral("sub/up")));
    struct Row {
        const char* link;
        const char* made;
    };
    for (const Row& row : {Row{"relative", "sub/made.txt"}, Row{"absolute", "absolute.txt"},
                           Row{"first", "sub/chained.txt"}, Row{"sub/up", "up.txt"}}) {
        SCOPED_TRACE(row.link);
        const QString at = path(QString::fromLatin1(row.link));
        EXPECT_EQ(save(at, "through"), std::make_pair(QString(), QString()));
        EXPECT_TRUE(isLink(at));
        EXPECT_EQ(readAll(path(QString::fromLatin1(row.made))), "through");
        EXPECT_EQ(modeOf(path(QString::fromLatin1(row.made))), 0644u);
    }

    link("missing/file.txt", path(QStringLiteral("nowhere")));
    link("loop", path(QStringLiteral("loop")));
    struct Refusal {
        const char* link;
        QString text;
        QString informative;
    };
    const Refusal refusals[] = {
        {"nowhere", QStringLiteral("Cannot write file %1: No such file or directory").arg(path(QStringLiteral("nowhere"))),
         QStringLiteral("It is a link to %1.").arg(path(QStringLiteral("missing/file.txt")))},
        {"loop", QStringLiteral("Cannot write file %1: Too many levels of symbolic links").arg(path(QStringLiteral("loop"))),
         QString()},
    };
    for (const Refusal& row : refusals) {
        SCOPED_TRACE(row.link);
        const QString at = path(QString::fromLatin1(row.link));
        EXPECT_EQ(save(at, "refused"), std::make_pair(row.text, row.informative));
        EXPECT_TRUE(isLink(at));
    }
    EXPECT_TRUE(hidden().isEmpty());
    ::umask(before);
}

#if defined(CLAUSEMILL_STRACE) && defined(CLAUSEMILL_WHOLE_FILE_PROBE)
// The order on the disk, as the system calls show it: the temporary file synced, renamed over
// the target, then the folder synced, so that a crash after the save keeps it.
TEST_F(WholeFileTest, TheFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
    const QString target = path(QStringLiteral("saved.txt"));
    const QString log = path(QStringLiteral("calls.log"));
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The leak check of a sanitizer build stops the process's threads by tracing them, which a
    // process already traced cannot allow.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(CLAUSEMILL_STRACE),
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                 QStringLiteral("trace=openat,fsync,fdatasync,rename,renameat,renameat2,close"),
                 QStringLiteral("-o"), log, QStringLiteral(CLAUSEMILL_WHOLE_FILE_PROBE), target,
                 QStringLiteral("kept")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(probe.readAll());
    if (probe.exitCode() != 0 && said.contains(QStringLiteral("Operation not permitted"))) {
        GTEST_SKIP() << "strace may not trace here: " << said.toStdString();
    }
    ASSERT_EQ(probe.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(readAll(target), "kept");

    const QString calls = QString::fromLocal8Bit(readAll(log));
    const QString temporary = QRegularExpression::escape(QFile::encodeName(dir_.path()) + "/.saved.txt.");
    const QRegularExpression made(QStringLiteral("openat\\(AT_FDCWD, \"%1\\w{6}\", [^)]*O_CREAT\\|O_EXCL[^)]*\\) += (\\d+)").arg(temporary));
    const QRegularExpressionMatch file = made.match(calls);
    ASSERT_TRUE(file.hasMatch()) << calls.toStdString();
    // strace pads each call's result to a column.
    auto synced = [&calls](const QString& fd, qsizetype from) {
        return QRegularExpression(QStringLiteral("fsync\\(%1\\) += 0\\n").arg(fd)).match(calls, from).capturedStart();
    };
    const qsizetype fileSync = synced(file.captured(1), file.capturedEnd());
    const QRegularExpression renamed(QStringLiteral("rename(at2?)?\\([^\\n]*\"%1\"[^\\n]*\\) += 0")
                                         .arg(QRegularExpression::escape(QFile::encodeName(target))));
    const QRegularExpressionMatch rename = renamed.match(calls);
    const QRegularExpression opened(QStringLiteral("openat\\(AT_FDCWD, \"%1\", [^)]*O_DIRECTORY[^)]*\\) += (\\d+)")
                                        .arg(QRegularExpression::escape(QFile::encodeName(dir_.path()))));
    const QRegularExpressionMatch folder = opened.match(calls, rename.capturedEnd());
    ASSERT_TRUE(rename.hasMatch() && folder.hasMatch()) << calls.toStdString();
    const qsizetype folderSync = synced(folder.captured(1), folder.capturedEnd());
    EXPECT_GE(fileSync, 0) << calls.toStdString();
    EXPECT_LT(fileSync, rename.capturedStart()) << calls.toStdString();
    EXPECT_GT(folderSync, folder.capturedEnd()) << calls.toStdString();
}
#endif

}  // namespace
}  // namespace clausemill
