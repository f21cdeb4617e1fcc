// The file search worker on real temporary trees: which files it picks, how it matches, how it
// rewrites files in their own encoding, and how it ends (finished, cancelled, link loops).
#include "FileGrep.h"
#include "FileGrepMatcher.h"

#include "../../editor/tests/SyntMemoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the parent folders first, so a name such as "sub/deeper/e.HTML" needs no preparation.
// The bytes go out untranslated, because no text mode is set, and the file is closed on return. A
// failed open ends only this helper; the calling test goes on with the failure recorded.
void Write(const QString &FileName, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FileName.toStdString();
    file.write(Bytes);
}

// A file that cannot be opened reads as empty, so comparing with an empty value would not tell a
// missing file from an empty one.
QByteArray Read(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the signals of one walk said. Finished and Cancelled are kept apart so that a test can see
// which of the two ends was reported.
struct Result {
    QStringList Files; // relative to the root, in the order reported
    QStringList Folders;
    bool Finished = false;
    bool Cancelled = false;
    TGrepSummary Summary;
};

// Runs a walk on this thread (the signals arrive directly).
Result Grep(const QString &Root, TFileGrepSettings Settings)
{
    // A test that sets Dirs itself still passes Root, which then serves only to shorten the
    // reported paths.
    if (Settings.Dirs.isEmpty())
        Settings.Dirs = Root;
    Result result;
    TFileGrep grep;
    // The reported folders are resolved paths, so the root is resolved too before its length is
    // cut off. With the root "/tmp/x" the prefix is "/tmp/x/", 7 characters, and
    // "/tmp/x/sub/d.php" becomes "sub/d.php".
    const QString prefix = QFileInfo(Root).canonicalFilePath() + QLatin1Char('/');
    // Dir and Name are joined without a separator, so Dir has to end with a slash.
    QObject::connect(&grep, &TFileGrep::Found, [&](const TGrepFoundFile &File) {
        result.Files << (File.Dir + File.Name).mid(prefix.size());
    });
    QObject::connect(&grep, &TFileGrep::FolderChanged, [&](const QString &Dir) { result.Folders << Dir; });
    QObject::connect(&grep, &TFileGrep::Finished, [&](const TGrepSummary &Summary) {
        result.Finished = true;
        result.Summary = Summary;
    });
    QObject::connect(&grep, &TFileGrep::Cancelled, [&] { result.Cancelled = true; });
    // Run returns only when the walk is over, so the references to the local result held by the
    // slots stay valid for as long as signals can come.
    grep.Run(Settings);
    return result;
}

// The settings not named here keep their defaults. Several tests lean on two of them: subfolders
// are walked, and case is ignored.
TFileGrepSettings Find(const QString &Text, const QString &Masks = QStringLiteral("*.php"))
{
    TFileGrepSettings settings;
    settings.SearchString = Text;
    settings.FileMasks = Masks;
    return settings;
}

// Root passes over permission bits, so a folder closed to writing would not stop it. Only the
// effective user is changed, which lets the process return to 0 afterwards. Under any other user
// Step runs as it is.
template <class Work>
void AsOrdinaryUser(Work &&Step)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    Step();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

} // namespace

TEST(FileGrepSelection, MasksSubfoldersAndAttributesPickTheFiles)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The upper-case "e.HTML" has to match "*.html", and the name without a dot has to match
    // "*.*". The hidden file holds the needle as well but appears in none of the expected lists.
    for (const char *name : {"a.php", "b.html", "c.txt", "sub/d.php", "sub/deeper/e.HTML", "noext", ".hidden.php"})
        Write(root + QLatin1Char('/') + QLatin1String(name), "say needle here");
    // Fits the "*.php" masks but lacks the text, so its absence shows that the contents are looked
    // at too.
    Write(root + QStringLiteral("/without.php"), "nothing to see");
    Write(root + QStringLiteral("/locked.php"), "needle");
    // The owner can still read the file, so it is the missing write permission that keeps it out
    // of the lists, not a failed read.
    ASSERT_TRUE(QFile::setPermissions(root + QStringLiteral("/locked.php"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // Masks are separated by semicolons, blanks around them do not count, and an empty mask takes
    // the same files as "*.*".
    struct Case {
        const char *Masks;
        bool Recurse;
        QStringList Expected;
    } cases[] = {
        {"*.php; *.html", true, {"a.php", "b.html", "sub/d.php", "sub/deeper/e.HTML"}},
        {"  *.php ;*.html  ", false, {"a.php", "b.html"}},
        {"", true, {"a.php", "b.html", "c.txt", "noext", "sub/d.php", "sub/deeper/e.HTML"}},
        {"*.*", false, {"a.php", "b.html", "c.txt", "noext"}},
        {"?.txt", true, {"c.txt"}},
        {"*.php", false, {"a.php"}},
    };
    for (const Case &c : cases) {
        TFileGrepSettings settings = Find(QStringLiteral("needle"), QLatin1String(c.Masks));
        settings.RecurseSubDirs = c.Recurse;
        const Result result = Grep(root, settings);
        EXPECT_TRUE(result.Finished);
        // The lists are compared in order, so the walk has to report names sorted within a folder.
        EXPECT_EQ(result.Files, c.Expected) << c.Masks << " recurse " << c.Recurse;
    }
    // Replacing leaves the read-only and the hidden file alone too.
    TFileGrepSettings settings = Find(QStringLiteral("needle"), QString());
    settings.Replace = true;
    settings.ReplaceWith = QStringLiteral("pin");
    // Of the seven files written in the loop only the hidden one drops out. "without.php" has no
    // match and "locked.php" is read-only, which leaves 6.
    EXPECT_EQ(Grep(root, settings).Summary.Replaced.size(), 6);
    EXPECT_EQ(Read(root + QStringLiteral("/locked.php")), QByteArray("needle"));
    EXPECT_EQ(Read(root + QStringLiteral("/.hidden.php")), QByteArray("say needle here"));
    EXPECT_EQ(Read(root + QStringLiteral("/a.php")), QByteArray("say pin here"));
}

TEST(FileGrepSelection, SizesAndSeveralFoldersLimitTheWalk)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    Write(root + QStringLiteral("/one/small.php"), "needle");
    Write(root + QStringLiteral("/one/big.php"), QByteArray(4000, ' ') + "needle");
    Write(root + QStringLiteral("/two/other.php"), "needle");
    Write(root + QStringLiteral("/three/not.php"), "needle");

    TFileGrepSettings settings = Find(QStringLiteral("needle"));
    // Blanks around a separator are dropped, and the folder "one" is named twice but must give its
    // files once. "three" is not named, so its file must not appear although it matches.
    settings.Dirs = root + QStringLiteral("/one ; ") + root + QStringLiteral("/two;") + root + QStringLiteral("/one");
    EXPECT_EQ(Grep(root, settings).Files, (QStringList{"one/big.php", "one/small.php", "two/other.php"}));
    // "big.php" has 4000 blanks plus 6 letters, 4006 bytes, and falls out; the files of 6 bytes
    // stay.
    settings.MaxSize = 100;
    EXPECT_EQ(Grep(root, settings).Files, (QStringList{"one/small.php", "two/other.php"}));
    // Zero means no upper limit. Taken as a real limit it would shut out "big.php", the only file
    // that passes the lower one.
    settings.MaxSize = 0;
    settings.MinSize = 100;
    EXPECT_EQ(Grep(root, settings).Files, QStringList{"one/big.php"});
}

TEST(FileGrepMatching, MatchCaseAndWholeWords)
{
    // The text is UTF-16, so the row with "é" holds one letter before "foo" and not two separate
    // bytes.
    struct Case {
        const char16_t *Text;
        bool MatchCase;
        bool WholeWords;
        bool Found;
    } cases[] = {
        {u"a FOO b", false, false, true},
        {u"a FOO b", true, false, false},
        {u"a foo b", true, false, true},
        {u"food", false, false, true},
        {u"food", false, true, false},
        {u"x_foo", false, true, false},       // "_" belongs to words
        {u"éfoo", false, true, false},        // so do letters beyond ASCII
        {u"(foo)", false, true, true},
        {u"food foo", true, true, true},      // a later whole word after a part of one
    };
    for (const Case &c : cases) {
        // Case and word rules are fixed when the matcher is built, so each row needs its own.
        const TFileGrepMatcher matcher(QStringLiteral("foo"), c.MatchCase, c.WholeWords);
        EXPECT_EQ(matcher.Contains(QString::fromUtf16(c.Text)), c.Found)
            << QString::fromUtf16(c.Text).toStdString() << " case " << c.MatchCase << " words " << c.WholeWords;
    }
    // Case folding goes beyond ASCII, and the quick byte look never hides such a match.
    const TFileGrepMatcher kelvin(QStringLiteral("kelvin"), false, false);
    // U+212A, the Kelvin sign, folds to a plain "k". In UTF-8 it is the three bytes E2 84 AA, so a
    // look for the bytes "k" or "K" alone would miss it.
    const QByteArray bytes = QStringLiteral("\u212Aelvin").toUtf8();
    // A false from MayOccurIn rules a file out for good, so it has to be true wherever the decoded
    // text could match.
    EXPECT_TRUE(kelvin.MayOccurIn(bytes));
    EXPECT_TRUE(kelvin.Contains(DecodeGrepFile(bytes).Text));
    const TFileGrepMatcher sharpS(QStringLiteral("STRASSE"), false, false);
    EXPECT_FALSE(sharpS.Contains(u"sharpS")); // simple folding keeps ß as it is
}

TEST(FileGrepMatching, AJudgementFromTheBytesAgreesWithTheDecodedText)
{
    // FF FE marks little-endian UTF-16. The code units are copied as they lie in memory, two bytes
    // each, so the mark is right only on a little-endian machine.
    const auto utf16 = [](const QString &Text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
        return bytes;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows:
    // "\xA9foo" would read the "f" as part of the number. The rows with a lone E9 are not valid
    // UTF-8 and so need another decoding.
    const QByteArray files[] = {
        "x foo y", "xfoo y", "x FOO_", "\xEF\xBB\xBF" "foo", "caf\xC3\xA9" "foo", "foo\xCC\x81 bar", // combining accent
        "caf\xE9 foo", "caf\xE9" "foo", "nothing here", "", utf16(QStringLiteral("a foo b")), "food foo",
        "\xE2\x84\xAA" "ey", // the Kelvin sign
    };
    // "key" is there for the Kelvin sign row, which matches it only when case is ignored.
    for (const char *text : {"foo", "FOO", "key"})
        for (bool matchCase : {false, true})
            for (bool wholeWords : {false, true}) {
                const TFileGrepMatcher matcher(QLatin1String(text), matchCase, wholeWords);
                for (const QByteArray &bytes : files) {
                    // The search in the decoded text is the reference; both byte checks are
                    // measured against it.
                    const bool decoded = matcher.Contains(DecodeGrepFile(bytes).Text);
                    // An empty optional means the bytes alone do not settle the question, which is
                    // allowed for any row. Once there is an answer, it has to be the right one.
                    if (const std::optional<bool> judged = matcher.JudgeBytes(bytes)) {
                        EXPECT_EQ(*judged, decoded) << text << " case " << matchCase << " words " << wholeWords << " in "
                                                    << bytes.toHex().constData();
                    }
                    // Only one direction is required: a match in the text implies true here. A
                    // true without a match merely costs a decoding.
                    EXPECT_TRUE(!decoded || matcher.MayOccurIn(bytes)) << text << " in " << bytes.toHex().constData();
                }
            }
    // Plain ASCII files are judged without decoding.
    EXPECT_EQ(TFileGrepMatcher(QStringLiteral("foo"), true, true).JudgeBytes("x foo y"), std::optional<bool>(true));
    // Half of the word is present, and the answer still has to be a definite false rather than
    // undecided.
    EXPECT_EQ(TFileGrepMatcher(QStringLiteral("foo"), false, false).JudgeBytes("x fo y"), std::optional<bool>(false));
}

TEST(FileGrepMatching, AnOccurrenceAcrossTheChunkBorderIsFoundAndCancelStopsTheScan)
{
    const TFileGrepMatcher matcher(QStringLiteral("needle"), true, true);
    // With the border at 65536, the second position puts the word at 65533 to 65538, three letters
    // on each side. The third starts exactly on the border, and the last lies several chunks
    // further on.
    for (qsizetype at : {qsizetype(0), qsizetype(64 * 1024 - 3), qsizetype(64 * 1024), qsizetype(200000)}) {
        QString text(300000, QLatin1Char(' '));
        // Six blanks give way to six letters, so the length stays 300000 and the word keeps a
        // blank or the end of the text on both sides.
        text.replace(at, 6, QStringLiteral("needle"));
        EXPECT_TRUE(matcher.Contains(text)) << at;
    }
    QString text(300000, QLatin1Char(' '));
    text.append(QStringLiteral("needle"));
    // The flag is set before the scan starts and the word stands at the very end, so a scan that
    // ignored the flag would find it. A false can therefore also mean "cancelled", and a caller
    // has to look at the flag to tell the two apart.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(matcher.Contains(text, &cancel));
}

TEST(FileGrepReplace, MatchCaseAndWholeWordsDecideWhatIsReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.php");
    // Every row starts from "foo FOO food". With case alone, "FOO" stays and the front of "food"
    // is replaced, giving "bard"; with whole words alone, "FOO" changes and "food" stays.
    struct Case {
        bool MatchCase;
        bool WholeWords;
        QByteArray After;
    } cases[] = {
        {true, false, "bar FOO bard"},
        {false, true, "bar bar food"},
        {true, true, "bar FOO food"},
        {false, false, "bar bar bard"},
    };
    for (const Case &c : cases) {
        // Written anew for each row, because the row before has already replaced the text.
        Write(file, "foo FOO food");
        TFileGrepSettings settings = Find(QStringLiteral("foo"));
        settings.MatchCase = c.MatchCase;
        settings.WholeWordsOnly = c.WholeWords;
        settings.Replace = true;
        settings.ReplaceWith = QStringLiteral("bar");
        const Result result = Grep(dir.path(), settings);
        EXPECT_EQ(Read(file), c.After) << "case " << c.MatchCase << " words " << c.WholeWords;
        EXPECT_EQ(result.Files, QStringList{"a.php"});
        // Replaced counts files, not occurrences: the last row changes three places and still
        // gives 1.
        EXPECT_EQ(result.Summary.Replaced.size(), 1);
    }
    // A file holding only a part of a word is neither reported nor touched.
    Write(file, "food");
    // Writing the same bytes back would pass the comparison of the contents, so the modification
    // time is what shows that the file was left alone.
    const QDateTime before = QFileInfo(file).lastModified();
    TFileGrepSettings settings = Find(QStringLiteral("foo"));
    settings.WholeWordsOnly = true;
    settings.Replace = true;
    settings.ReplaceWith = QStringLiteral("bar");
    EXPECT_TRUE(Grep(dir.path(), settings).Files.isEmpty());
    EXPECT_EQ(Read(file), QByteArray("food"));
    EXPECT_EQ(QFileInfo(file).lastModified(), before);
}

TEST(FileGrepReplace, EachFileKeepsItsEncodingLineBreaksAndPermissions)
{
    const auto utf16 = [](const QString &Text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
        return bytes;
    };
    // A file must go back in the form it came in: no mark added to "utf8", none lost from
    // "utf8-bom", and E9 in "cp1252" still one byte instead of the UTF-8 pair C3 A9. The last
    // three rows would change if line breaks were unified on the way.
    struct Case {
        const char *Name;
        QByteArray Before;
        QByteArray After;
    } cases[] = {
        {"utf8-bom", "\xEF\xBB\xBF" "caf\xC3\xA9 foo\n\xE2\x82\xAC foo", "\xEF\xBB\xBF" "caf\xC3\xA9 bar\n\xE2\x82\xAC bar"},
        {"utf8", "caf\xC3\xA9 foo \xF0\x9F\x98\x80", "caf\xC3\xA9 bar \xF0\x9F\x98\x80"},
        {"utf16le", utf16(QStringLiteral("café foo\r\n€ foo")), utf16(QStringLiteral("café bar\r\n€ bar"))},
        {"cp1252", "caf\xE9 foo \x80", "caf\xE9 bar \x80"},
        {"crlf", "foo\r\nline\r\n\r\nfoo\r\n", "bar\r\nline\r\n\r\nbar\r\n"},
        {"cr", "foo\rline\r\rfoo", "bar\rline\r\rbar"},
        {"mixed", "foo\r\nline\nfoo\r", "bar\r\nline\nbar\r"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString file = dir.path() + QLatin1Char('/') + QLatin1String(c.Name) + QStringLiteral(".php");
        Write(file, c.Before);
        // A mode that a newly created file would not get under the common umask of 022, so a
        // rewrite that forgot to carry the mode over would show.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    }
    // The files hold "foo" in lower case, so these replacements also depend on case being ignored
    // by default.
    TFileGrepSettings settings = Find(QStringLiteral("FOO"));
    settings.Replace = true;
    settings.ReplaceWith = QStringLiteral("bar");
    // One walk takes all the files together, so the encoding and line breaks found in one must not
    // carry over to the next.
    const Result result = Grep(dir.path(), settings);
    EXPECT_TRUE(result.Summary.Failures.isEmpty()) << result.Summary.Failures.join(QLatin1Char('\n')).toStdString();
    for (const Case &c : cases) {
        const QString file = dir.path() + QLatin1Char('/') + QLatin1String(c.Name) + QStringLiteral(".php");
        EXPECT_EQ(Read(file), c.After) << c.Name;
        // The word struct is needed because stat is also the name of the function called below.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the file type bits, which st_mode holds next to the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.Name;
    }
}

TEST(FileGrepReplace, AFileThatCannotBeWrittenIsNamedAndTheOthersAreReplaced)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString locked = root + QStringLiteral("/locked");
    Write(root + QStringLiteral("/a.php"), "foo");
    Write(locked + QStringLiteral("/b.php"), "foo");
    Write(root + QStringLiteral("/c.php"), "foo");
    // Run as an ordinary user: the files are writable for everybody, one folder is not.
    for (const QString &file : {root + QStringLiteral("/a.php"), locked + QStringLiteral("/b.php"), root + QStringLiteral("/c.php")})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    // QTemporaryDir makes its folder for the owner only, so the other user could not even enter it
    // without this.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
    // The folder can still be listed and its file read, but nothing can be created or renamed in
    // it. As "b.php" itself is open for writing, the failure must come from the folder. The mode
    // is set back after the walk so that the temporary tree can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    TFileGrepSettings settings = Find(QStringLiteral("foo"));
    settings.Replace = true;
    settings.ReplaceWith = QStringLiteral("bar");
    Result result;
    AsOrdinaryUser([&] { result = Grep(root, settings); });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_TRUE(result.Finished);
    // "b.php" holds the text but is not reported as found: when replacing, a file counts only once
    // it has been written.
    EXPECT_EQ(result.Files, (QStringList{"a.php", "c.php"}));
    // Has to stop the test on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(result.Summary.Failures.size(), 1);
    EXPECT_TRUE(result.Summary.Failures[0].contains(QStringLiteral("locked/b.php")));
    EXPECT_EQ(Read(root + QStringLiteral("/a.php")), QByteArray("bar"));
    EXPECT_EQ(Read(locked + QStringLiteral("/b.php")), QByteArray("foo"));
    EXPECT_EQ(Read(root + QStringLiteral("/c.php")), QByteArray("bar"));
}

TEST(FileGrepDates, EachDateWindowFiltersByItsOwnTime)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime old = now.addDays(-400);
    // All files are written before any time is set, since a later write would move the
    // modification time again.
    for (const char *name : {"old-modified.php", "old-accessed.php", "new.php"})
        Write(root + QLatin1Char('/') + QLatin1String(name), "needle");
    {
        QFile file(root + QStringLiteral("/old-modified.php"));
        // ReadWrite keeps the contents, and setFileTime works only on an open file. Each of the
        // two files gets one old time while its other times stay recent, so a filter that looked
        // at the wrong time would pick the wrong file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    {
        QFile file(root + QStringLiteral("/old-accessed.php"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileAccessTime));
    }
    // The windows reach a day to either side of dates 400 days apart, so they cannot overlap and
    // the running time of the test does not matter.
    const TGrepDateWindow recent{true, now.addDays(-1), now.addDays(1)};
    const TGrepDateWindow longAgo{true, old.addDays(-1), old.addDays(1)};
    struct Case {
        const char *What;
        // A pointer to a member, so that a row can say which of the three windows it fills.
        TGrepDateWindow TFileGrepSettings::*Window;
        TGrepDateWindow Value;
        QStringList Expected;
    } cases[] = {
        {"accessed recently", &TFileGrepSettings::Accessed, recent, {"new.php", "old-modified.php"}},
        {"accessed long ago", &TFileGrepSettings::Accessed, longAgo, {"old-accessed.php"}},
        {"modified recently", &TFileGrepSettings::Modified, recent, {"new.php", "old-accessed.php"}},
        {"modified long ago", &TFileGrepSettings::Modified, longAgo, {"old-modified.php"}},
        // Made today whatever their other times say: by birth time, or the status-change time.
        {"created recently", &TFileGrepSettings::Created, recent, {"new.php", "old-accessed.php", "old-modified.php"}},
        {"created long ago", &TFileGrepSettings::Created, longAgo, {}},
    };
    // The search reads the files without moving their access times, so the order does not matter.
    for (int pass = 0; pass < 2; ++pass)
    for (const Case &c : cases) {
        // Fresh settings for each row, or the window of the row before would still filter.
        TFileGrepSettings settings = Find(QStringLiteral("needle"));
        settings.*c.Window = c.Value;
        // The row "modified recently" reads "old-accessed.php". If that moved its access time, the
        // second pass would no longer find it under "accessed long ago".
        EXPECT_EQ(Grep(root, settings).Files, c.Expected) << c.What;
    }
    // The birth time is taken where the file system keeps one.
    const QDateTime birth = QFileInfo(root + QStringLiteral("/old-modified.php")).birthTime();
    if (birth.isValid()) {
        TFileGrepSettings settings = Find(QStringLiteral("needle"));
        // The modification time lies 400 days back, so it cannot be what brings the file into this
        // window of two seconds. The other files were made at nearly the same moment, hence the
        // test for one name instead of a full list.
        settings.Created = {true, birth.addSecs(-1), birth.addSecs(1)};
        EXPECT_TRUE(Grep(root, settings).Files.contains(QStringLiteral("old-modified.php")));
    }
}

TEST(FileGrepWalk, LinkLoopsFinishAndEveryFileIsListedOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    Write(root + QStringLiteral("/a.php"), "needle");
    Write(root + QStringLiteral("/sub/b.php"), "needle");
    // The link leads from "sub" back to the root, so a walk that did not remember its folders
    // would go round for ever.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/up")));
    // A second way into "sub". Its file must still come once, and under the real folder name.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/side")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/loop"), root + QStringLiteral("/loop"))); // points at itself
    // Links to files are treated differently from links to folders: "a.php" and "link.php" are
    // both expected, although they share one content.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a.php"), root + QStringLiteral("/link.php")));
    // The start folder given twice, once through a link.
    TFileGrepSettings settings = Find(QStringLiteral("needle"));
    settings.Dirs = root + QLatin1Char(';') + root + QStringLiteral("/side");
    const Result result = Grep(root, settings);
    EXPECT_TRUE(result.Finished);
    EXPECT_EQ(result.Files, (QStringList{"a.php", "link.php", "sub/b.php"}));
}

TEST(FileGrepWalk, StopEndsTheWalkBeforeTheNextFile)
{
    memotest::WithApp app;
    QTemporaryDir dir;
    const QString root = dir.path();
    // Gives 50 folders of 100 files, the last being "d49/f4999.php", so plenty of work is left
    // when the walk is stopped at its first match.
    for (int i = 0; i < 5000; ++i)
        Write(root + QStringLiteral("/d%1/f%2.php").arg(i / 100).arg(i), "needle");

    TFileGrep grep;
    // Starts with nothing to take, so acquire blocks until release is called.
    QSemaphore resume;
    int found = 0;
    // Minus one means that no match has come yet. Only the first match blocks; a later one would
    // pass through and show up in the count instead of hanging the test.
    int examinedAtStop = -1;
    bool cancelled = false;
    bool finished = false;
    QObject::connect(&grep, &TFileGrep::Found, [&](const TGrepFoundFile &) { ++found; });
    // The first file found holds the worker until the GUI thread has pressed Stop (connected
    // after the queued report above, so that report is on its way first).
    QObject::connect(
        &grep, &TFileGrep::Found, &grep, [&](const TGrepFoundFile &) {
            if (examinedAtStop < 0) {
                // Taken while the walk stands still inside the signal, so this is the exact count
                // at the moment of the stop.
                examinedAtStop = grep.FilesExamined();
                resume.acquire();
            }
        },
        Qt::DirectConnection);
    QObject::connect(&grep, &TFileGrep::Cancelled, [&] { cancelled = true; });
    QObject::connect(&grep, &TFileGrep::Finished, [&](const TGrepSummary &) { finished = true; });
    TFileGrepSettings settings = Find(QStringLiteral("needle"));
    settings.Dirs = root;
    grep.Start(settings);
    ASSERT_TRUE(memotest::WaitFor([&] { return found == 1; }));
    // Cancel has to come before release. The other way round, the worker could go on to further
    // files before it saw the request.
    grep.Cancel();
    resume.release();
    ASSERT_TRUE(memotest::WaitFor([&] { return cancelled; }));
    // The counters are compared only after the worker has ended, so nothing can change them any
    // more.
    EXPECT_TRUE(grep.Wait(20000));
    EXPECT_FALSE(finished);
    EXPECT_EQ(found, 1);
    // An unchanged count shows that no further file was even examined, which is more than the
    // single report proves.
    EXPECT_EQ(grep.FilesExamined(), examinedAtStop);
}
