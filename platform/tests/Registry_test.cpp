/*
 * Checks TRegistry against a text file in a temporary folder, so no test depends on what another
 * one stored. Values go in through one object and come back through a second one, which proves
 * that they passed through the file. The tests also look at the raw bytes and the file mode, and
 * feed in hand-written text that the class would not produce itself. Paths and value names are
 * looked up in mixed case throughout.
 */
#include "AtomicFile.h"
#include "Registry.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kProgramKey = QStringLiteral("Software\\Harnlow\\YJB PHP editor 3\\");

// Members are initialised in the order they are declared, so dir has to stay above file, whose
// path is built from it. The folder and its contents are removed with the fixture.
struct RegistryFixture : ::testing::Test {
    QTemporaryDir dir;
    QString file = dir.filePath("registry.ini");
};

} // namespace

TEST_F(RegistryFixture, TypedValuesRoundTripThroughTheFile)
{
    // Line breaks, blanks at both ends of a line and a literal backslash followed by n: the stored
    // form must keep that last pair distinct from a real line break.
    const QString listText = QStringLiteral("first\r\n  second with blanks  \r\nC:\\path\\n\r\n");
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray binary("\x00\x01\xFE\xFF", 4);
    {
        TRegistry reg(file);
        ASSERT_TRUE(reg.OpenKey(kProgramKey, true));
        reg.WriteString("Name", "YJB");
        reg.WriteString("History", listText);
        reg.WriteString("", "default value");
        reg.WriteInteger("Left", -120);
        reg.WriteBool("Maximized", true);
        reg.WriteBinaryData("Placement", binary);
        reg.WriteString("Blank", "");
        reg.CloseKey();
    }
    TRegistry reg(file); // a fresh object reads only what the file holds
    // The leading backslash makes the path absolute, and the upper-case spelling must find the key
    // created in mixed case.
    ASSERT_TRUE(reg.OpenKey("\\" + kProgramKey.toUpper(), false));
    struct Case {
        const char *name;
        TRegDataType type;
    } types[] = {{"name", rdString},     {"HISTORY", rdString}, {"", rdString},      {"left", rdInteger},
                 {"Maximized", rdInteger}, {"placement", rdBinary}, {"Blank", rdString}, {"Missing", rdUnknown}};
    // Maximized was written as a bool but is stored as an integer, and rdUnknown stands for a
    // value that does not exist.
    for (const Case &c : types) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg.GetDataType(c.name), c.type);
        EXPECT_EQ(reg.ValueExists(c.name), c.type != rdUnknown);
    }
    EXPECT_EQ(reg.ReadString("NAME"), "YJB");
    EXPECT_EQ(reg.ReadString("history"), listText);
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("blank"), "");
    // A missing string reads as empty, just like the stored empty one, so ValueExists is what
    // tells them apart. A missing number raises instead.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.ReadInteger("LEFT"), -120);
    EXPECT_TRUE(reg.ReadBool("maximized"));
    EXPECT_EQ(reg.ReadBinaryData("Placement"), binary);
    // Names come back in the order they were written, with their first spelling.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"", "Name", "History", "Left", "Maximized", "Placement", "Blank"}));

    // Reading a value as another type, or a missing number, is an error.
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Left"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Name"), ERegistryException);

    // One section per full key path, one line per value, the file private.
    const QByteArray bytes = platform::ReadWholeFile(file);
    // The section name has no trailing backslash although the opened path ended in one.
    EXPECT_TRUE(bytes.contains("[HKEY_CURRENT_USER\\Software\\Harnlow\\YJB PHP editor 3]\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Left=dword:-120\n"));
    EXPECT_TRUE(bytes.contains("Placement=hex:0001feff\n"));
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryFixture, KeysOpenRelativeOrAbsoluteAndListIgnoringCase)
{
    TRegistry reg(file);
    EXPECT_FALSE(reg.OpenKey("Software\\Harnlow", false)) << "missing keys are not created without asking";
    EXPECT_FALSE(reg.KeyExists("Software"));
    ASSERT_TRUE(reg.OpenKey("Software\\Harnlow\\YJB PHP editor 3", true));
    ASSERT_TRUE(reg.OpenKey("edit1", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Harnlow\\YJB PHP editor 3\\edit1");
    EXPECT_TRUE(reg.GetValueNames().isEmpty()) << "a created key has no values";
    reg.WriteString("Item0", "a");
    // Although edit1 is open, the leading backslash starts again from the root; without it the
    // path would be taken below edit1.
    ASSERT_TRUE(reg.OpenKey("\\software\\HARNLOW\\yjb php editor 3\\Edit2", true));
    reg.WriteInteger("Count", 0);
    // Creates both missing levels at once, below the existing edit1, which keeps its first
    // spelling in the listing further down.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Harnlow\\YJB PHP editor 3\\EDIT1\\deeper\\still", true));

    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
    struct Case {
        const char *key;
        bool exists;
    } cases[] = {{"SOFTWARE", true},
                 {"Software\\Harnlow", true}, // a parent exists through its children
                 {"software\\harnlow\\yjb php editor 3\\edit1\\DEEPER", true},
                 {"Software\\Harnlow\\YJB PHP editor 3\\edit3", false},
                 {"Software\\Harn", false},
                 {"", true}};
    // No key is open here, so the names count from the root. Software\Harn is a prefix of a stored
    // path but not a whole key name, and the empty name stands for the root itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reg.KeyExists(c.key), c.exists);
    }
    ASSERT_TRUE(reg.OpenKey("Software\\Harnlow\\YJB PHP editor 3", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({"edit1", "Edit2"}));
    EXPECT_TRUE(reg.HasSubKeys());

    EXPECT_TRUE(reg.DeleteKey("EDIT1"));
    EXPECT_FALSE(reg.KeyExists("edit1\\deeper\\still")) << "keys below a deleted key go with it";
    EXPECT_EQ(reg.GetKeyNames(), QStringList({"Edit2"}));
    EXPECT_FALSE(reg.DeleteKey("edit1"));

    ASSERT_TRUE(reg.OpenKey("Edit2", false));
    EXPECT_TRUE(reg.DeleteValue("COUNT"));
    EXPECT_FALSE(reg.DeleteValue("Count"));
    EXPECT_FALSE(reg.ValueExists("Count"));

    // Another object sees every write at once, as with the system registry.
    TRegistry other(file);
    EXPECT_TRUE(other.KeyExists("\\Software\\Harnlow\\YJB PHP editor 3\\edit2"));
    EXPECT_FALSE(other.KeyExists("\\Software\\Harnlow\\YJB PHP editor 3\\edit1"));
}

TEST_F(RegistryFixture, HandEditedAndOtherRootValues)
{
    platform::WriteFileAtomically(file, "[HKEY_CURRENT_USER\\Soft]\n"
                                        "plain=sz:no quotes\n"
                                        "odd=hex:abc\n"
                                        "big=dword:4294967295\n"
                                        "[HKEY_LOCAL_MACHINE\\Soft]\n"
                                        "plain=sz:\"machine\"\n");
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("Soft", false));
    EXPECT_EQ(reg.ReadString("plain"), "no quotes");
    // Three hex digits do not make whole bytes, so reading raises rather than returning a part.
    EXPECT_THROW(reg.ReadBinaryData("odd"), ERegistryException);
    // 4294967295 is 0xFFFFFFFF, which is -1 as a signed 32-bit number.
    EXPECT_EQ(reg.ReadInteger("big"), -1);
    reg.SetRootKey(TRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.CurrentPath(), "") << "changing the root closes the key";
    ASSERT_TRUE(reg.OpenKey("soft", false));
    EXPECT_EQ(reg.ReadString("PLAIN"), "machine");
}
