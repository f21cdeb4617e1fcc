#include "AtomicFile.h"
#include "Exception.h"
#include "TColor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

TEST(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.txt");
    WriteFileAtomically(name, "first");
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0600), 0);
    WriteFileAtomically(name, "second");
    EXPECT_EQ(ReadWholeFile(name), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileAndRaises)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("keep.txt");
    WriteFileAtomically(name, "precious");
    // A read-only folder refuses the temporary file: the write fails before touching the target.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    if (::geteuid() != 0) { // root ignores folder permissions
        EXPECT_THROW(WriteFileAtomically(name, "lost"), EFileError);
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(ReadWholeFile(name), QByteArray("precious"));
    EXPECT_THROW(WriteFileAtomically(dir.filePath("no/such/folder/x"), "x"), EFileError);
    EXPECT_THROW(ReadWholeFile(dir.filePath("missing")), EFileError);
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
    EXPECT_FALSE(ColorToIdent(0x123456, name));
    int cs = 0;
    ASSERT_TRUE(IdentToCharset(u"russian_charset", cs));
    EXPECT_EQ(cs, 204);
}

TEST(TestEnvironment, EveryVariableReachesTheTest)
{
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    EXPECT_FALSE(qgetenv("PENDREL_SOURCE_DIR").isEmpty());
    EXPECT_TRUE(qgetenv("PENDREL_PROFILE").endsWith("-profile"));
}
