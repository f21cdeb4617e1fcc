/*
 * Checks that saving a file replaces its content as a whole or leaves everything as it was, and
 * that mode, owner and symbolic links survive the save. Each file test works in its own temporary
 * folder, writes with WriteFileAtomically, then looks at the result through ReadWholeFile, stat
 * and a folder listing that would reveal a leftover temporary file. Two further tests check the
 * lookup of colour and charset names and the environment variables the test run has to provide.
 */
#include "AtomicFile.h"
#include "Exception.h"
#include "TColor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.txt");
    WriteFileAtomically(name, "first");
    // Narrows the mode between the two saves. A newly created file would normally get wider
    // rights, so 0600 afterwards shows that the second save carried the mode over.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0600), 0);
    WriteFileAtomically(name, "second");
    EXPECT_EQ(ReadWholeFile(name), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits together with
    // setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
}

TEST(AtomicFile, FailedReplaceLeavesTheOldContentAndNoTemporaryFile)
{
    QTemporaryDir dir;
    // A non-empty folder where the file should go: renaming a file over it fails for every
    // user, root included, after the temporary file was written.
    const QString name = dir.filePath("keep");
    ASSERT_TRUE(QDir(dir.path()).mkdir("keep"));
    WriteFileAtomically(dir.filePath("keep/inner.txt"), "precious");
    EXPECT_THROW(WriteFileAtomically(name, "lost"), EFileError);
    EXPECT_EQ(ReadWholeFile(dir.filePath("keep/inner.txt")), QByteArray("precious"));
    // Hidden entries are listed too, since a temporary file may have a name that starts with a
    // dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"keep"})
        << "no temporary file is left behind";
    EXPECT_THROW(WriteFileAtomically(dir.filePath("no/such/folder/x"), "x"), EFileError);
    EXPECT_THROW(ReadWholeFile(dir.filePath("missing")), EFileError);
}

TEST(AtomicFile, SavesThroughSymbolicLinksToTheirTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/file.txt");
    WriteFileAtomically(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // A relative link, and a link to that link.
    const QString link = dir.filePath("link.txt");
    const QString chain = dir.filePath("chain.txt");
    // The link stores this relative text, which is resolved from the folder of the link and not
    // from the working directory of the test.
    ASSERT_TRUE(QFile::link("real/file.txt", link));
    ASSERT_TRUE(QFile::link("link.txt", chain));

    // The path runs from chain.txt over link.txt to real/file.txt. A rename onto the name as given
    // would replace chain.txt with a plain file and leave the target old.
    WriteFileAtomically(chain, "new");
    EXPECT_EQ(ReadWholeFile(target), QByteArray("new"));
    for (const QString &name : {link, chain}) {
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it and report the target.
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << qPrintable(name) << " stays a link";
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"file.txt"});
    // Qt counts broken links as System entries, so the filter would show those too. The folder
    // "real" is not listed because only files are asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"chain.txt", "link.txt"}));

    // A link whose file does not exist yet: the save creates that file.
    const QString dangling = dir.filePath("dangling.txt");
    ASSERT_TRUE(QFile::link("real/created.txt", dangling));
    WriteFileAtomically(dangling, "made");
    EXPECT_EQ(ReadWholeFile(dir.filePath("real/created.txt")), QByteArray("made"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

TEST(AtomicFile, KeepsOwnerAndGroupWhereAllowed)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("owned.txt");
    const QByteArray path = QFile::encodeName(name);
    WriteFileAtomically(name, "first");
    // Root may give the file away and must keep it given away; another user keeps its own.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(path.constData(), owner, group), 0);
    // Run as root, the save creates its new file as root's, so the old owner and group have to be
    // put back on it.
    WriteFileAtomically(name, "second");
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(ReadWholeFile(name), QByteArray("second"));
}

TEST(ColorIdents, NamesRoundTripAndIgnoreCase)
{
    int32_t c = 0;
    ASSERT_TRUE(IdentToColor(u"CLRED", c));
    EXPECT_EQ(c, clRed);
    QString name;
    ASSERT_TRUE(ColorToIdent(clNone, name));
    EXPECT_EQ(name, "clNone");
    EXPECT_EQ(int32_t(clNone), 0x1FFFFFFF);
    // A colour without a name is reported by false, not by a made-up name.
    EXPECT_FALSE(ColorToIdent(0x123456, name));
    int cs = 0;
    ASSERT_TRUE(IdentToCharset(u"russian_charset", cs));
    EXPECT_EQ(cs, 204);
}

// These variables come from whatever starts the tests, so the binary fails here when it is run by
// hand without them.
TEST(TestEnvironment, EveryVariableReachesTheTest)
{
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    EXPECT_FALSE(qgetenv("PENDREL_SOURCE_DIR").isEmpty());
    EXPECT_TRUE(qgetenv("PENDREL_PROFILE").endsWith("-profile"));
}
