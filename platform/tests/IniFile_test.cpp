/*
 * Checks how INI files are read and rewritten, through an object that saves at each change unless
 * writes are held, one that keeps changes in memory until UpdateFile, and the bare document that
 * parses and serializes bytes. The fixture gives each test a folder of its own. Expected files are
 * compared as raw bytes, so a slip in the reader cannot hide one in the writer. Where a test opens
 * two objects on one path, the file is what links them: a change shows in the other object only
 * once it has been written.
 */
#include "AtomicFile.h"
#include "IniFile.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::ReadWholeFile;
using platform::WriteFileAtomically;

namespace {

// Each line is a case of its own: blanks around names and values, a second "=" inside a value, a
// key given twice, quotes and a backslash that stay text, a line without "=", and a section
// repeated in another case. Several tests compare against these exact bytes, so an edit here
// changes their expected results too.
const QByteArray kSample = "; settings written by hand\n"
                           "[Main]\n"
                           "Name = Alpha Beta  \n"
                           "url=http://x/?a=b=c\n"
                           "Empty=\n"
                           " Spaced Key =  v  \n"
                           "dup=first\n"
                           "dup=second\n"
                           "Quoted=\"  q  \"\n"
                           "Esc=a\\nb\n"
                           "junk line\n"
                           ";Hidden=1\n"
                           "\n"
                           "[main]\n"
                           "Other=2\n"
                           "[Second]\n"
                           "K=1\n";

struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    QString Path(const char *name = "a.ini") const { return dir.filePath(QString::fromLatin1(name)); }
    // Replaces a.ini on every call, so a test can go back to a known file while objects opened on
    // it earlier are still alive.
    QString WriteSample(const QByteArray &bytes = kSample) const
    {
        WriteFileAtomically(Path(), bytes);
        return Path();
    }
    static mode_t ModeOf(const QString &path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        // The mask drops the file type and keeps the permission bits with the set-id and sticky
        // bits, so the result compares directly with an octal mode.
        return st.st_mode & 07777;
    }
};

} // namespace

TEST_F(IniFixture, LookupIgnoresCaseTrimsBlanksAndTakesTheFirstEquals)
{
    TIniFile ini(WriteSample());
    struct Case {
        const char *section, *key;
        std::optional<const char *> value; // nullopt: the key does not exist
    } cases[] = {
        {"MAIN", "name", "Alpha Beta"},
        {"main", "URL", "http://x/?a=b=c"},
        {"Main", "empty", ""},
        {"Main", "spaced key", "v"},
        {"Main", "DUP", "first"},
        {"Main", "Quoted", "\"  q  \""}, // no unquoting
        {"Main", "Esc", "a\\nb"},        // no escapes
        {"Main", "junk line", std::nullopt},
        {"Main", ";Hidden", std::nullopt},
        {"Main", "Other", std::nullopt}, // a repeated section is not read
        {" second ", "k", "1"},
        {"Nowhere", "K", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Both calls are needed to tell an empty value from a missing key: "Empty" exists and
        // reads as "", not as the default, while "junk line" does not exist and gives the default.
        EXPECT_EQ(ini.ValueExists(c.section, c.key), c.value.has_value());
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value ? QString(*c.value) : "<default>");
    }
    // The repeated [main] adds no second entry, and the spelling of the first header is the one
    // reported.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "Second"}));
    // "dup" is listed once although two lines carry it. Comment lines and the line without "=" are
    // not keys.
    EXPECT_EQ(ini.ReadSection("MAIN"), QStringList({"Name", "url", "Empty", "Spaced Key", "dup", "Quoted", "Esc"}));
    EXPECT_EQ(ini.ReadSectionValues("second"), QStringList({"K=1"}));
    EXPECT_TRUE(ini.SectionExists("sEcOnD"));
    EXPECT_FALSE(ini.SectionExists("Third"));
}

TEST_F(IniFixture, RewriteKeepsCommentsUnknownLinesAndTheWrittenSpelling)
{
    TIniFile ini(WriteSample());
    ini.WriteString("MAIN", "NAME", "Gamma");    // updates in place, keeps "Name"
    // This line, the new Name and the rest of the section are all removed again by EraseSection
    // below, so none of them appears in the expected file.
    ini.WriteString("main", "Added", "new");      // after the section's last line
    ini.WriteInteger("Third", "Count", 3);        // new section at the end
    ini.DeleteKey("Main", "DUP");                 // every line of that key
    ini.EraseSection("MAIN");                     // nothing of the repeated one stays readable...
    ini.WriteString("Main", "Name", "again");
    // The first comment stands before any section and so outlives the erasing of [Main]. The
    // section written again counts as new: it goes to the end, behind [Third], with a blank line
    // before its header.
    const QByteArray expected = "; settings written by hand\n"
                                "[Second]\n"
                                "K=1\n"
                                "\n"
                                "[Third]\n"
                                "Count=3\n"
                                "\n"
                                "[Main]\n"
                                "Name=again\n";
    EXPECT_EQ(ReadWholeFile(Path()), expected);

    TIniFile fresh(WriteSample());
    fresh.WriteString("MAIN", "NAME", "Gamma");
    fresh.WriteString("main", "Added", "new");
    QByteArray kept = kSample;
    // Only the changed line loses its blanks around "=" and at the end; " Spaced Key =  v  " keeps
    // them.
    kept.replace("Name = Alpha Beta  \n", "Name=Gamma\n");
    // The new key goes after the section's last line that is not blank, here a comment, so the
    // blank line still separates it from the next header.
    kept.replace("junk line\n;Hidden=1\n", "junk line\n;Hidden=1\nAdded=new\n");
    EXPECT_EQ(ReadWholeFile(Path()), kept);
}

TEST_F(IniFixture, LineBreaksBomAndForeignBytesSurviveARewrite)
{
    // CR LF stays CR LF, the BOM stays, a Latin-1 line nobody touched keeps its bytes.
    const QByteArray original = "\xEF\xBB\xBF[A]\r\nx=1\r\nlatin=caf\xE9\r\n";
    TIniFile ini(WriteSample(original));
    // The byte E9 alone is not valid UTF-8, so the line is read as Latin-1 and gives the same text
    // as the UTF-8 pair C3 A9.
    EXPECT_EQ(ini.ReadString("a", "latin", ""), QString::fromUtf8("caf\xC3\xA9"));
    ini.WriteString("A", "y", QString::fromUtf8("\xC3\xBC"));
    // The new line is written as UTF-8 beside the untouched Latin-1 line. Encoding the whole file
    // anew would have turned E9 into two bytes.
    EXPECT_EQ(ReadWholeFile(Path()), QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\nlatin=caf\xE9\r\ny=\xC3\xBC\r\n"));
}

TEST_F(IniFixture, UntouchedTextComesBackByteForByte)
{
    struct Case {
        const char *what;
        QByteArray before;
        // The new line takes CR LF in the mixed case, the break the file begins with, although the
        // line before it ends in LF. A missing final break is added first, or the key would be
        // glued to the last line. With no break to go by, LF is used.
        QByteArray afterAddingAKey; // key "New" = "1" in section "S"
    } cases[] = {
        {"mixed line breaks", "[S]\r\na=1\nb=2\r\r\n; note\n", "[S]\r\na=1\nb=2\r\r\n; note\nNew=1\r\n"},
        {"no final line break", "[S]\na=1", "[S]\na=1\nNew=1\n"},
        {"header only", "[S]", "[S]\nNew=1\n"},
        {"lone carriage returns", "[S]\ra=1\r", "[S]\ra=1\rNew=1\r"},
        {"empty", "", "[S]\nNew=1\n"},
        {"preamble only", "; top", "; top\n\n[S]\nNew=1\n"},
        {"blank lines keep separating", "[S]\na=1\n\n[T]\n", "[S]\na=1\nNew=1\n\n[T]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteSample(c.before);
        TMemIniFile ini(Path());
        // These changes live in memory only, and each Reload must drop them and read the file
        // again. In the last case [T] is really in the file, so erasing it would show if the
        // change survived.
        ini.WriteString("T", "x", "1");
        ini.DeleteKey("T", "x");
        ini.EraseSection("T");
        ini.Reload();
        ini.WriteString("Q", "x", "1");
        ini.Clear();
        ini.Reload();
        ini.UpdateFile(); // nothing changed: nothing written
        EXPECT_EQ(ReadWholeFile(Path()), c.before);
        platform::TIniDocument document;
        document.Parse(c.before);
        EXPECT_EQ(document.Serialize(), c.before);
        // Works on the document directly, with no file involved, and the key is added to the text
        // just shown to serialize unchanged.
        document.SetValue("S", "New", "1");
        EXPECT_EQ(document.Serialize(), c.afterAddingAKey);
    }
}

TEST_F(IniFixture, NumbersAndBooleans)
{
    struct Case {
        const char *text;
        // Text that is no whole number, or is too large as 99999999999 is, gives the default 42.
        // Hexadecimal may fill all 32 bits, so $FFFFFFFF wraps to -1.
        int asInteger; // with default 42
        // A number is true unless it is 0, and text that cannot be read gives the default. With
        // that default true, "0" is the one row that yields false.
        bool asBool;   // with default true
    } cases[] = {
        {"12", 12, true},        {" -7 ", -7, true},     {"$FF", 255, true},   {"0x10", 16, true},
        {"$FFFFFFFF", -1, true}, {"0", 0, false},        {"abc", 42, true},    {"", 42, true},
        {"99999999999", 42, true}, {"1.5", 42, true},    {"--1", 42, true},    {"2147483647", 2147483647, true},
    };
    TMemIniFile ini(Path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ini.WriteString("N", "v", c.text);
        EXPECT_EQ(ini.ReadInteger("N", "v", 42), c.asInteger);
        EXPECT_EQ(ini.ReadBool("N", "v", true), c.asBool);
    }
    ini.WriteBool("N", "b", true);
    EXPECT_EQ(ini.ReadString("N", "b", ""), "1");
    ini.WriteBool("N", "b", false);
    EXPECT_EQ(ini.ReadString("N", "b", ""), "0");
    EXPECT_EQ(ini.ReadInteger("N", "missing", -3), -3);
}

TEST_F(IniFixture, WriteThroughIsSeenByOtherReadersAndMemoryWritesOnlyOnUpdate)
{
    TIniFile writer(Path());
    TIniFile reader(Path());
    // The file does not exist yet. Reading it gives the default and throws nothing.
    EXPECT_EQ(reader.ReadString("S", "k", "none"), "none");
    writer.WriteString("S", "k", "one");
    EXPECT_EQ(reader.ReadString("S", "k", "none"), "one");
    // "one" and "two" are equally long, and the writes follow closely, so a reader that went by
    // file size alone would keep the old value.
    writer.WriteString("S", "k", "two"); // same size as before: the replaced file still shows
    EXPECT_EQ(reader.ReadString("S", "k", "none"), "two");

    // Held writes: the writer reads its own changes at once, the file gets them all on release.
    writer.HoldWrites(true);
    writer.WriteString("S", "k", "three");
    writer.WriteString("T", "a", "1");
    // Held changes apply in order: "three" goes with the erased section, and the "b" written next
    // starts [S] afresh. After release the file must hold b but no k.
    writer.EraseSection("S");
    writer.WriteString("S", "b", "2");
    EXPECT_EQ(writer.ReadString("T", "a", ""), "1");
    EXPECT_EQ(writer.ReadString("S", "k", "gone"), "gone");
    EXPECT_EQ(reader.ReadString("S", "k", "none"), "two") << "a held write reached the file";
    writer.HoldWrites(false);
    EXPECT_EQ(reader.ReadString("S", "k", "gone"), "gone");
    EXPECT_EQ(reader.ReadString("S", "b", ""), "2");
    EXPECT_EQ(reader.ReadString("T", "a", ""), "1");

    const QString memPath = Path("mem.ini");
    {
        TMemIniFile mem(memPath);
        mem.WriteString("S", "k", "v");
        EXPECT_TRUE(mem.IsModified());
        // Neither opening nor writing creates the file; UpdateFile does, and it also clears the
        // modified flag.
        EXPECT_FALSE(QFile::exists(memPath));
        mem.UpdateFile();
        EXPECT_FALSE(mem.IsModified());
        EXPECT_EQ(TIniFile(memPath).ReadString("S", "k", ""), "v");
        mem.WriteString("S", "k", "unsaved");
    }
    EXPECT_EQ(TIniFile(memPath).ReadString("S", "k", ""), "v") << "destruction does not write";
}

TEST_F(IniFixture, AFailedWriteLeavesTheOldFileWhole)
{
    TIniFile ini(WriteSample());
    TMemIniFile mem(Path());
    // Far above the 4096-byte limit set below, so the save must fail with part of its data
    // written.
    const QString big(200000, QLatin1Char('x'));
    mem.WriteString("Main", "Big", big);

    // The write is cut off half-way by a file-size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights. SIGXFSZ is ignored because its default action ends
    // the process, while an ignored one lets the write return an error.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(ini.WriteString("Main", "Big", big), EFileError);
    EXPECT_THROW(mem.UpdateFile(), EFileError);
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(ReadWholeFile(Path()), kSample);
    // The two classes differ after a failure: the one that writes through gives up the value,
    // while the one in memory stays modified, so a later UpdateFile can save it once there is
    // room.
    EXPECT_FALSE(ini.ValueExists("Main", "Big")) << "the failed value is not read back as if saved";
    EXPECT_TRUE(mem.IsModified());
    mem.UpdateFile();
    EXPECT_EQ(ini.ReadString("Main", "Big", "").size(), big.size());
}

TEST_F(IniFixture, PrivateFilesAreOwnerOnly)
{
    TIniFile created(Path("new.ini"), true);
    created.WriteString("S", "Password", "secret");
    EXPECT_EQ(ModeOf(Path("new.ini")), 0600u);

    WriteSample();
    // Opens the file up first, to show that a save with the private flag narrows an existing file
    // to 0600 and does not copy its old mode.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0644), 0);
    TMemIniFile existing(Path(), true);
    existing.WriteString("S", "Password", "secret");
    existing.UpdateFile();
    EXPECT_EQ(ModeOf(Path()), 0600u);

    TIniFile plain(Path("plain.ini"));
    plain.WriteString("S", "k", "v");
    EXPECT_EQ(ModeOf(Path("plain.ini")), 0644u);
}

TEST_F(IniFixture, NamesThatCannotBeReadBackAreRefusedAndValuesStayOnOneLine)
{
    TMemIniFile ini(Path());
    // Each of these would read back as something else: blanks are trimmed to nothing, "a=b" splits
    // into key "a" and value "b", ";" starts a comment, "[" looks like a header and a line break
    // makes two lines.
    const char *badKeys[] = {"", "  ", "a=b", ";comment", "[x", "two\nlines"};
    for (const char *key : badKeys) {
        SCOPED_TRACE(key);
        EXPECT_THROW(ini.WriteString("S", key, "v"), EIniFileError);
    }
    const char *badSections[] = {"", "a]b", "x\r\ny"};
    for (const char *section : badSections) {
        SCOPED_TRACE(section);
        EXPECT_THROW(ini.WriteString(section, "k", "v"), EIniFileError);
    }
    // Values are not refused but joined: CR LF counts as one break and becomes one blank. Written
    // as it stands, this text would add a section and a key to the file.
    ini.WriteString("S", "Note", "line one\r\n[Evil]\nPassword=x");
    ini.UpdateFile();
    TIniFile reread(Path());
    EXPECT_EQ(reread.ReadSections(), QStringList({"S"}));
    EXPECT_EQ(reread.ReadString("S", "Note", ""), "line one [Evil] Password=x");
}
