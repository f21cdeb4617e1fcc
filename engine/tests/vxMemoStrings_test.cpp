#include "vxMemoStrings.h"

#include "Exception.h"
#include "vxStrUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct TChange {
    int pos, count, lineChange;
    bool operator==(const TChange &o) const { return pos == o.pos && count == o.count && lineChange == o.lineChange; }
};

std::ostream &operator<<(std::ostream &os, const TChange &c)
{
    return os << "(" << c.pos << ", " << c.count << ", " << c.lineChange << ")";
}

// A storage with its change reports recorded.
struct TRecorded {
    TSyntMemoStrings s;
    std::vector<TChange> changes;
    int modifiedEvents = 0;
    TRecorded()
    {
        s.OnChange = [this](TSyntMemoStrings *, int p, int c, int l) { changes.push_back({p, c, l}); };
        s.OnModifiedChanged = [this](TSyntMemoStrings *) { ++modifiedEvents; };
    }
};

std::vector<int> Starts(const TSyntMemoStrings &s) { return s.LineStarts(); }

std::vector<int> States(const TSyntMemoStrings &s)
{
    std::vector<int> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.push_back(s.GetLineState(i));
    return out;
}

QString Hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ')); }

// ---- Loading and saving ---------------------------------------------------------------------------

QByteArray AllBytes()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    return all;
}

TEST(MemoStringsFiles, LoadThenSaveGivesTheSameBytes)
{
    const struct {
        const char *what;
        QByteArray bytes;
        int format;
        bool mark;
        QString text;  // null: not checked
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" "a\r\n", tfUtf8, true, "a\r\n"},
        {"UTF-8 without mark", "caf\xc3\xa9\n\xe4\xb8\xad", tfUtf8, false, u"caf\u00e9\n\u4e2d"_qs},
        {"UTF-16 LE with zero and a pair", QByteArray("\xFF\xFE" "a\0\0\0\x3d\xd8\x00\xde\r\0\n\0", 14), tfUnicode, true,
         QString("a") + QChar(0) + QString::fromUcs4(U"\U0001F600") + "\r\n"},
        {"UTF-16 BE with zero and a pair", QByteArray("\xFE\xFF\0a\0\0\xd8\x3d\xde\x00\0\r\0\n", 14), tfSwapUnicode, true,
         QString("a") + QChar(0) + QString::fromUcs4(U"\U0001F600") + "\r\n"},
        {"all byte values, Windows-1252", AllBytes(), tfAnsi, true, QString()},
        {"invalid UTF-8", "ok\xc3(\xff\xfe\xe2\x82", tfAnsi, true, QString()},
        {"UTF-8 with one stray byte at the end", "caf\xc3\xa9 na\xc3\xafve\n\xff", tfUtf8, false,
         u"caf\u00e9 na\u00efve\n"_qs + QChar(0xDCFF)},
        {"8-bit letters with one pair that reads as UTF-8", "\xe9t\xe9 \xc3\xa9 \xe0", tfAnsi, true, QString()},
        {"invalid UTF-8 after a mark", "\xEF\xBB\xBF" "a\xff" "b", tfUtf8, true, QString("a") + QChar(0xDCFF) + "b"},
        {"mixed breaks", "a\rb\nc\r\nd\n\re", tfUtf8, false, "a\rb\nc\r\nd\n\re"},
        {"two bytes EF BB", "\xEF\xBB", tfAnsi, true, u"\u00ef\u00bb"_qs},
        {"empty", "", tfAnsi, true, ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        TRecorded r;
        r.s.LoadFromBytes(t.bytes);
        EXPECT_EQ(r.s.TextFormat(), t.format);
        if (t.format != tfAnsi) {
            EXPECT_EQ(r.s.ByteOrderMark(), t.mark);
        }
        if (!t.text.isNull()) {
            EXPECT_EQ(r.s.GetTextStr(), t.text);
        }
        EXPECT_EQ(r.changes, (std::vector<TChange>{{-1, 0, 0}}));
        EXPECT_EQ(Hex(r.s.SaveToBytes()), Hex(t.bytes));

        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        r.s.SaveToStream(out);
        EXPECT_EQ(written, t.bytes);
    }
}

TEST(MemoStringsFiles, LinesAfterLoading)
{
    const struct {
        QByteArray bytes;
        std::vector<int> starts;
        int style;
    } cases[] = {
        {"\xEF\xBB\xBF" "a\r\n", {0, 3}, 0},   // the letter and an empty last line
        {"a\nb\n", {0, 2, 4}, 3},
        {"a\rb\r", {0, 2, 4}, 2},
        {"a\nb\r\nc", {0, 2, 5}, 0},          // one CRLF among LFs: not "all LF"
        {"a\r\nb\nc", {0, 3, 5}, 0},
        {"a\r\nb\r\n", {0, 3, 6}, 0},
        {"abc", {0}, 0},                       // no break at all
        {"a\nb", {0, 2}, 3},
        {"", {}, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(Hex(t.bytes).toStdString());
        TSyntMemoStrings s;
        s.LoadFromBytes(t.bytes);
        EXPECT_EQ(Starts(s), t.starts);
        EXPECT_EQ(s.LineBreakStyle(), t.style);

        // Indexed beforehand (as a big file is, on its worker): the storage takes the index
        // without walking the text and ends up as the scanning load leaves it, edits included.
        TSyntMemoStrings::TDecoded decoded = TSyntMemoStrings::DecodeBytes(t.bytes, s.Charset());
        TSyntMemoStrings::IndexDecoded(decoded);
        TRecorded indexed;
        const int scans = indexed.s.TextScans();
        indexed.s.LoadDecoded(std::move(decoded));
        EXPECT_EQ(indexed.s.TextScans(), scans);
        EXPECT_EQ(indexed.changes, (std::vector<TChange>{{-1, 0, 0}}));
        EXPECT_EQ(Starts(indexed.s), t.starts);
        EXPECT_EQ(indexed.s.LineBreakStyle(), t.style);
        EXPECT_EQ(indexed.s.GetTextStr(), s.GetTextStr());
        EXPECT_EQ(Hex(indexed.s.SaveToBytes()), Hex(t.bytes));
        for (TSyntMemoStrings *storage : {&s, &indexed.s}) {
            storage->InsertText(QStringLiteral("x\ny"), 1);
            storage->DeleteText(0, 1);
        }
        EXPECT_EQ(indexed.s.GetTextStr(), s.GetTextStr());
        EXPECT_EQ(Starts(indexed.s), Starts(s));
        EXPECT_EQ(indexed.s.GetCount(), s.GetCount());
    }
}

TEST(MemoStringsFiles, LineBreakStyleOnSave)
{
    const struct {
        QByteArray loaded;
        int style;
        QByteArray saved;
    } cases[] = {
        {"a\nb\n", 1, "a\r\nb\r\n"},
        {"a\nb\n", 2, "a\rb\r"},
        {"a\r\nb\rc\nd", 3, "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", 0, "a\r\nb\rc\nd"},
        {"a\r\nb\rc\nd", 7, "a\r\nb\r\nc\r\nd"}, // any other value writes CRLF
        {"\n\n", 2, "\r\r"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(Hex(t.loaded).toStdString() + " style " + std::to_string(t.style));
        TSyntMemoStrings s;
        s.LoadFromBytes(t.loaded);
        s.SetLineBreakStyle(t.style);
        EXPECT_EQ(Hex(s.SaveToBytes()), Hex(t.saved));
        EXPECT_EQ(s.GetTextStr(), QString::fromLatin1(t.loaded)); // the text itself is untouched
    }
}

TEST(MemoStringsFiles, FormatChangesAndCodePages)
{
    TSyntMemoStrings s;
    s.LoadFromBytes("caf\xc3\xa9");
    ASSERT_EQ(s.TextFormat(), tfUtf8);
    ASSERT_FALSE(s.ByteOrderMark());
    s.SetTextFormat(tfUnicode); // a new encoding writes its mark
    EXPECT_EQ(s.SaveToBytes(), QByteArray("\xFF\xFE" "c\0a\0f\0\xe9\0", 10));
    s.SetTextFormat(tfAnsi);
    EXPECT_EQ(s.SaveToBytes(), QByteArray("caf\xe9"));
    EXPECT_FALSE(s.HasUnicodeChars());

    s.SetTextStr(u"\u0416"_qs);
    EXPECT_TRUE(s.HasUnicodeChars());      // not in Windows-1252
    s.SetCharset(204);                     // Russian
    EXPECT_FALSE(s.HasUnicodeChars());
    EXPECT_EQ(s.SaveToBytes(), QByteArray("\xc6"));

    // 8-bit text is read in the page of the charset.
    TSyntMemoStrings r;
    r.SetCharset(204);
    r.LoadFromBytes("\xc6\xff");
    EXPECT_EQ(r.GetTextStr(), u"\u0416\u044f"_qs);
}

// A save never loses a byte the file had: files that only look like UTF-16 or carry bytes that
// are no UTF-8 load in a form that writes every byte back.
TEST(MemoStringsFiles, MarkedFilesWithOddLengthOrBadBytesRoundTrip)
{
    const struct {
        QByteArray bytes;
        int format; // after loading
        int charset = 1;
    } cases[] = {
        {QByteArray("\xFF\xFE" "a\0b", 5), tfAnsi},             // UTF-16 LE cut in its last unit
        {QByteArray("\xFF\xFE\x00", 3), tfAnsi},
        {QByteArray("\xFE\xFF\x00" "a\0", 5), tfAnsi},          // UTF-16 BE of odd length
        {QByteArray("\xFF\xFE\x81\x8D\x8F\x90\x9D\x00\x01", 9), tfAnsi}, // binary, bytes 1252 lacks
        {QByteArray("\xFF\xFE\x82\xA0\xFF", 5), tfAnsi, 128},   // a double-byte page, cut lead byte
        {QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0", 8), tfUnicode}, // even: UTF-16, lone surrogate kept
        {QByteArray("\xFE\xFF\xDC\x00", 4), tfSwapUnicode},
        {QByteArray("\xEF\xBB\xBF\xC0\xAF", 5), tfUtf8},        // overlong form
        {QByteArray("\xEF\xBB\xBF\xED\xA0\x80" "x", 7), tfUtf8}, // encoded surrogate
        {QByteArray("\xEF\xBB\xBF\xF4\x90\x80\x80", 7), tfUtf8}, // above U+10FFFF
        {QByteArray("\xEF\xBB\xBF\xFF\xFE\x80", 6), tfUtf8},
        {QByteArray("\xEF\xBB\xBF" "a\xE2\x82", 6), tfUtf8},      // cut sequence at the end
        {QByteArray("\xEF\xBB\xBF\x80", 4), tfUtf8},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(Hex(t.bytes).toStdString() + " charset " + std::to_string(t.charset));
        TSyntMemoStrings s;
        s.SetCharset(t.charset);
        s.LoadFromBytes(t.bytes);
        EXPECT_EQ(s.TextFormat(), t.format);
        EXPECT_EQ(Hex(s.SaveToBytes()).toStdString(), Hex(t.bytes).toStdString());
        // An edit keeps every byte it did not touch, the odd last one too.
        s.InsertText(QStringLiteral("x"), 0);
        const QByteArray saved = s.SaveToBytes();
        EXPECT_EQ(saved.size(), t.bytes.size() + (t.format == tfUnicode || t.format == tfSwapUnicode ? 2 : 1));
        EXPECT_TRUE(saved.endsWith(t.bytes.right(1))) << Hex(saved).toStdString();
        s.DeleteText(0, 1);
        EXPECT_EQ(Hex(s.SaveToBytes()).toStdString(), Hex(t.bytes).toStdString());
    }
}

TEST(MemoStringsFiles, FailuresRaiseAndKeepState)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRecorded r;
    r.s.SetTextStr("keep");
    r.changes.clear();
    EXPECT_THROW(r.s.LoadFromFile(dir.filePath("missing.php")), EFileError);
    EXPECT_EQ(r.s.GetTextStr(), "keep");
    EXPECT_TRUE(r.changes.empty());

    QBuffer closed; // not open: every read fails
    EXPECT_THROW(r.s.LoadFromStream(closed), EFileError);
    EXPECT_EQ(r.s.GetTextStr(), "keep");
    EXPECT_THROW(r.s.SaveToStream(closed), EFileError);

    // A save that cannot complete leaves the previous file as it was.
    const QString target = dir.filePath("page.php");
    r.s.SaveToFile(target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_THROW(r.s.SaveToFile(dir.filePath("sub")), EFileError); // a folder cannot be replaced
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
    EXPECT_THROW(r.s.SaveToFile(dir.filePath("no/such/folder/x.php")), EFileError);

    TSyntMemoStrings loaded;
    loaded.LoadFromFile(target);
    EXPECT_EQ(loaded.GetTextStr(), "keep");
}

// ---- The primitives -------------------------------------------------------------------------------

TEST(MemoStringsEdits, InsertTextCases)
{
    const struct {
        const char *what;
        QString text;
        bool loaded; // loaded (a final break has an empty line after it) or set
        QString inserted;
        int pos;
        QString after;
        std::vector<int> starts;
        std::vector<int> states;
        TChange change;
    } cases[] = {
        {"two lines into one", "ab", false, "x\r\ny", 0, "x\r\nyab", {0, 3}, {1, 2}, {0, 4, 1}},
        {"inside a CRLF goes before it", "a\r\nb", false, "x", 2, "ax\r\nb", {0, 4}, {1, 0}, {1, 1, 0}},
        {"at the end after a final break", "a\r\n", false, "b", 3, "a\r\nb", {0, 3}, {0, 2}, {3, 1, 1}},
        {"past the end", "a\r\n", true, "b", 99, "a\r\nb", {0, 3}, {0, 1}, {3, 1, 0}},
        {"LF after a lone CR joins the pair", "a\rb", false, "\n", 2, "a\r\nb", {0, 3}, {1, 0}, {2, 1, 0}},
        {"CR before an LF that started a line", "a\nb", false, "\r", 1, "a\r\nb", {0, 3}, {1, 0}, {1, 1, 0}},
        {"break at the end of an unterminated text", "ab", false, "\n", 2, "ab\n", {0, 3}, {1, 2}, {2, 1, 1}},
        {"into an empty storage", "", false, "a\nb\n", 0, "a\nb\n", {0, 2, 4}, {2, 2, 2}, {0, 4, 3}},
        {"negative position", "ab", false, "x", -5, "xab", {0}, {1}, {0, 1, 0}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        TRecorded r;
        if (t.loaded)
            r.s.LoadFromBytes(t.text.toUtf8());
        else
            r.s.SetTextStr(t.text);
        r.changes.clear();
        r.s.InsertText(t.inserted, t.pos);
        EXPECT_EQ(r.s.GetTextStr(), t.after);
        EXPECT_EQ(Starts(r.s), t.starts);
        EXPECT_EQ(States(r.s), t.states);
        EXPECT_EQ(r.changes, std::vector<TChange>{t.change});
    }
    TRecorded r;
    r.s.InsertText("", 0); // nothing changes and nothing is reported
    EXPECT_TRUE(r.changes.empty());
}

TEST(MemoStringsEdits, DeleteTextCases)
{
    const struct {
        const char *what;
        QString text;
        int pos, count;
        int removed;
        QString after;
        std::vector<int> starts;
        TChange change;
    } cases[] = {
        {"the CRLF between two lines", "ab\r\ncd", 2, 2, 2, "abcd", {0}, {2, -2, -1}},
        {"the LF of a CRLF", "a\r\nb", 2, 1, 1, "a\rb", {0, 2}, {2, -1, 0}},
        {"the CR of a CRLF", "a\r\nb", 1, 1, 1, "a\nb", {0, 2}, {1, -1, 0}},
        {"between CR and LF", "a\r\n\nb", 2, 1, 1, "a\r\nb", {0, 3}, {2, -1, -1}},
        {"more than there is", "abc", 1, 99, 2, "a", {0}, {1, -2, 0}},
        {"everything", "a\nb", 0, 3, 3, "", {}, {0, -3, -2}},
        {"the last character after a break", "a\nb", 2, 1, 1, "a\n", {0, 2}, {2, -1, 0}},
        {"several lines", "a\nb\nc\nd", 1, 4, 4, "a\nd", {0, 2}, {1, -4, -2}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        TRecorded r;
        r.s.SetTextStr(t.text);
        r.changes.clear();
        EXPECT_EQ(r.s.DeleteText(t.pos, t.count), t.removed);
        EXPECT_EQ(r.s.GetTextStr(), t.after);
        EXPECT_EQ(Starts(r.s), t.starts);
        EXPECT_EQ(r.changes, std::vector<TChange>{t.change});
    }
    TRecorded r;
    r.s.SetTextStr("ab");
    r.changes.clear();
    EXPECT_EQ(r.s.DeleteText(5, 1), 0);
    EXPECT_EQ(r.s.DeleteText(0, 0), 0);
    EXPECT_TRUE(r.changes.empty());
}

TEST(MemoStringsEdits, LineListOperations)
{
    TRecorded r;
    r.s.SetTextStr("a\r\nb");
    r.changes.clear();
    r.s.Delete(1); // the last, unterminated line takes the break before it along
    EXPECT_EQ(r.s.GetTextStr(), "a");
    EXPECT_EQ(r.s.GetCount(), 1);
    EXPECT_EQ(r.changes, (std::vector<TChange>{{1, -3, -1}}));

    r.s.Delete(0);
    EXPECT_EQ(r.s.GetTextStr(), "");

    r.s.SetTextStr("a\r\n");
    EXPECT_EQ(r.s.GetCount(), 1); // a set text has no line after its final break
    r.s.Insert(1, "b");
    EXPECT_EQ(r.s.GetTextStr(), "a\r\nb\r\n");
    r.s.Insert(0, "z");
    EXPECT_EQ(r.s.GetTextStr(), "z\r\na\r\nb\r\n");
    r.s.Put(1, "AA");
    EXPECT_EQ(r.s.Get(1), "AA");
    EXPECT_EQ(r.s.GetTextStr(), "z\r\nAA\r\nb\r\n");
    r.s.Delete(1);
    EXPECT_EQ(r.s.GetTextStr(), "z\r\nb\r\n");
    const int added = r.s.Add("c");
    EXPECT_EQ(added, r.s.GetCount() - 1);
    EXPECT_EQ(r.s.Get(r.s.GetCount() - 1), "c");

    TSyntMemoStrings u;
    u.SetTextStr("x");
    u.Insert(1, "y");
    EXPECT_EQ(u.GetTextStr(), "x\r\ny");

    try {
        r.s.Insert(99, "q");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Index 99 is out of range");
    }
    EXPECT_THROW(r.s.Delete(-1), Exception);
    EXPECT_THROW(r.s.Put(99, "x"), Exception);
    EXPECT_EQ(r.s.Get(99), "");

    TRecorded a;
    a.s.SetTextStr("x");
    a.changes.clear();
    a.s.AddStrings({"p", "q"});
    EXPECT_EQ(a.s.GetTextStr(), "x\r\np\r\nq\r\n");
    EXPECT_EQ(a.changes, (std::vector<TChange>{{1, 8, 2}}));
    a.s.AddStrings({"r"}); // the text already ends with a break: no blank line in between
    EXPECT_EQ(a.s.GetTextStr(), "x\r\np\r\nq\r\nr\r\n");
    EXPECT_EQ(a.s.GetStrings(), (QStringList{"x", "p", "q", "r"}));
    a.changes.clear();
    a.s.SetStrings({"1", "2"}); // listeners hear the old text go before the new lines arrive
    EXPECT_EQ(a.s.GetTextStr(), "1\r\n2\r\n");
    ASSERT_FALSE(a.changes.empty());
    EXPECT_EQ(a.changes.front().pos, -1);
}

TEST(MemoStringsEdits, Queries)
{
    TSyntMemoStrings s;
    s.SetTextStr("ab\r\n  \r\nc");
    EXPECT_EQ(s.GetLineStart(0), 1);
    EXPECT_EQ(s.GetLineStart(2), 9);
    EXPECT_EQ(s.GetLineStart(9), 9);
    EXPECT_EQ(s.GetLineStart(-1), 0);
    EXPECT_EQ(s.GetLineLength(0), 2);
    EXPECT_EQ(s.GetLineLength(5), 0);
    EXPECT_EQ(s.GetLineSpan(0), 4);
    EXPECT_EQ(s.GetLineSpan(2), 1);
    EXPECT_EQ(s.GetSubText(2, 3), "b\r\n");
    EXPECT_EQ(s.GetSubText(9, 5), "c");
    EXPECT_EQ(s.GetChar(1), QChar(u'a'));
    EXPECT_TRUE(s.LastLineUnterminated());
    EXPECT_FALSE(s.IsLineBlank(0));
    EXPECT_TRUE(s.IsLineBlank(1));
    const struct {
        QPoint caret;
        int pos;
    } carets[] = {{{0, 0}, 0}, {{1, 0}, 1}, {{9, 0}, 2}, {{0, 2}, 8}, {{0, 5}, 9}, {{3, -1}, 0}};
    for (const auto &c : carets)
        EXPECT_EQ(s.CaretToPos(c.caret), c.pos) << c.caret.x() << "," << c.caret.y();
    const struct {
        int pos;
        QPoint caret;
    } positions[] = {{0, {0, 0}}, {2, {2, 0}}, {3, {2, 0}}, {4, {0, 1}}, {8, {0, 2}}, {99, {1, 2}}, {-3, {0, 0}}};
    for (const auto &p : positions)
        EXPECT_EQ(s.PosToCaret(p.pos), p.caret) << p.pos;

    TSyntMemoStrings empty;
    EXPECT_TRUE(empty.LastLineUnterminated());
    EXPECT_EQ(empty.GetLineStart(0), 0);
    EXPECT_EQ(empty.PosToCaret(5), QPoint(0, 0));

    TSyntMemoStrings pair;
    pair.SetTextStr(QString::fromUcs4(U"a\U0001F600"));
    EXPECT_EQ(pair.GetDBCSCharKind(1), 0);
    EXPECT_EQ(pair.GetDBCSCharKind(2), 1);
    EXPECT_EQ(pair.GetDBCSCharKind(3), 2);
    EXPECT_EQ(pair.GetDBCSCharKind(4), 0);

    s.ResetLineStates(0, -1);
    s.InsertText("x", 0);
    s.InsertText("y", 9);
    EXPECT_EQ(States(s), (std::vector<int>{1, 0, 1}));
    s.ResetLineStates(2, 99);
    EXPECT_EQ(States(s), (std::vector<int>{1, 0, 0}));
}

TEST(MemoStringsEdits, LineObjectsFollowTheirLines)
{
    TSyntMemoStrings s;
    s.SetTextStr("a\nb\nc");
    QObject keep;
    s.PutObject(0, &keep); // ignored while the list is off
    EXPECT_EQ(s.GetObject(0), nullptr);

    s.SetLineObjects(true, true);
    QPointer<QObject> b = new QObject;
    QPointer<QObject> c = new QObject;
    s.PutObject(1, b);
    s.PutObject(2, c);
    s.InsertText("x\n", 0);            // a new line before: objects move down with their lines
    EXPECT_EQ(s.GetObject(3), c.data());
    s.DeleteText(3, 2);                // "b\n" removed: its line's object is freed
    EXPECT_EQ(s.GetTextStr(), "x\na\nc");
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(s.GetObject(2), c.data());
    s.SetLineObjects(false, false);    // an owning list frees what it holds
    EXPECT_TRUE(c.isNull());

    s.SetLineObjects(true, false);
    s.PutObject(0, &keep);
    s.Clear();
    s.SetLineObjects(false, false);    // not owning: keep survives
    EXPECT_EQ(keep.objectName(), QString());
}

// ---- Random edits ------------------------------------------------------------------------------------

// What the line index must be for a text: the scan of the text, and an empty line after a final
// break when the storage keeps one.
std::vector<int> Rebuilt(const QString &text, bool finalEmptyLine)
{
    QList<int> starts;
    GetLineStarts(text, &starts);
    std::vector<int> out(starts.begin(), starts.end());
    if (finalEmptyLine && !text.isEmpty() && IsLineBreakChar(text.back()))
        out.push_back(int(text.size()));
    return out;
}

// Replays the records the way the editor does: undo walks back, redo forwards.
void Undo(TSyntMemoStrings &s, const TUndoRec &r)
{
    if (r.Kind == 0)
        s.DeleteText(r.Position, int(r.InsertedText.size()));
    s.InsertTextAt(r.DeletedText, r.Position);
}

void Redo(TSyntMemoStrings &s, const TUndoRec &r)
{
    s.DeleteText(r.Position, int(r.DeletedText.size()));
    s.InsertTextAt(r.InsertedText, r.Position);
}

TEST(MemoStringsProperty, RandomEditsKeepTheIndexAndUndoExactly)
{
    const QString pieces[] = {"x", "\r", "\n", "\r\n", "ab\r\ncd", "\n\r", "\r\r\n", QString::fromUcs4(U"\U0001F600"),
                              QString::fromUcs4(U"q\U00020000\n"), u"\u00e9\u0301"_qs, "\r\n\r\n"};
    std::mt19937 rng(20261216);
    for (int round = 0; round < 40; ++round) {
        TRecorded r;
        const bool loaded = round % 2 == 0;
        const QByteArray start = round % 3 == 0 ? QByteArray("a\r\nb\nc\r") : QByteArray("line\r\n");
        if (loaded)
            r.s.LoadFromBytes(start);
        else
            r.s.SetTextStr(QString::fromLatin1(start));
        bool finalEmptyLine = loaded;
        const QString original = r.s.GetTextStr();
        ASSERT_EQ(Starts(r.s), Rebuilt(original, finalEmptyLine));

        for (int step = 0; step < 150; ++step) {
            const QString before = r.s.GetTextStr();
            const int oldCount = r.s.GetCount();
            const int length = int(before.size());
            const int pos = int(rng() % (length + 3)) - 1; // includes -1, the end and past it
            r.changes.clear();
            QString expected = before;
            if (rng() % 5 < 3) {
                const QString piece = pieces[rng() % std::size(pieces)];
                int p = std::clamp(pos, 0, length);
                if (p > 0 && p < length && before[p - 1] == u'\r' && before[p] == u'\n')
                    --p; // never between CR and LF
                expected.insert(p, piece);
                r.s.InsertText(piece, pos);
                ASSERT_EQ(r.changes.size(), 1u);
                EXPECT_EQ(r.changes[0].pos, p);
                EXPECT_EQ(r.changes[0].count, piece.size());
                r.s.AddUndo(ukInsert, piece, QString(), p, false);
            } else {
                const int count = int(rng() % 6);
                const int p = std::clamp(pos, 0, length);
                const int real = std::clamp(count, 0, length - p);
                const QString removed = before.mid(p, real);
                expected.remove(p, real);
                EXPECT_EQ(r.s.DeleteText(p, count), real);
                if (real > 0) {
                    ASSERT_EQ(r.changes.size(), 1u);
                    EXPECT_EQ(r.changes[0].count, -real);
                    r.s.AddUndo(ukDelete, QString(), removed, p, false);
                } else {
                    EXPECT_TRUE(r.changes.empty());
                }
            }
            const QString after = r.s.GetTextStr();
            ASSERT_EQ(after, expected);
            const bool endedWithBreak = !before.isEmpty() && IsLineBreakChar(before.back());
            if (!endedWithBreak && !after.isEmpty() && IsLineBreakChar(after.back()))
                finalEmptyLine = true;
            ASSERT_EQ(Starts(r.s), Rebuilt(after, finalEmptyLine)) << "round " << round << " step " << step;
            for (const auto &c : r.changes)
                EXPECT_EQ(c.lineChange, r.s.GetCount() - oldCount);
        }

        const QString edited = r.s.GetTextStr();
        for (int i = r.s.UndoCount() - 1; i >= 0; --i)
            Undo(r.s, r.s.UndoItem(i));
        ASSERT_EQ(r.s.GetTextStr(), original) << "round " << round;
        for (int i = 0; i < r.s.UndoCount(); ++i)
            Redo(r.s, r.s.UndoItem(i));
        ASSERT_EQ(r.s.GetTextStr(), edited) << "round " << round;
    }
}

// The storage keeps a gap at the last edit and shifts the line starts behind it lazily; only
// reading the whole text or the whole index settles both. Runs of nearby edits (forward and
// backward sweeps, as Replace All and its undo make) are checked through the queries that read
// around the gap, against a plain string, and settled only now and then.
TEST(MemoStringsProperty, EditRunsReadAroundTheGapLikeAPlainString)
{
    const QString pieces[] = {"e", "ee", "\r\n", "\n", "\r", "    ", "word ", QString::fromUcs4(U"\U0001F600"), ""};
    std::mt19937 rng(1216);
    for (int round = 0; round < 12; ++round) {
        TSyntMemoStrings s;
        QString model;
        for (int i = 0; i < 40 + round * 10; ++i)
            model += (i % 3 == 0 ? QStringLiteral("line %1 here\r\n") : QStringLiteral("e%1e\n")).arg(i);
        s.SetTextStr(model);
        bool finalEmptyLine = false;
        int cursor = int(rng() % model.size());
        const int direction = round % 3 == 0 ? -1 : 1;
        for (int step = 0; step < 400; ++step) {
            // Mostly a short step on from the last edit, sometimes a jump anywhere.
            const int length = int(model.size());
            cursor = rng() % 10 == 0 ? int(rng() % (length + 1)) : cursor + direction * int(rng() % 7);
            if (cursor < 0 || cursor > length)
                cursor = direction > 0 ? 0 : length;
            const int count = std::min(int(rng() % 3), length - cursor);
            const QString piece = pieces[rng() % std::size(pieces)];
            // A text that comes to end in a line break through an edit keeps an empty last line.
            auto edited = [&](bool endedWithBreak) {
                if (!endedWithBreak && !model.isEmpty() && IsLineBreakChar(model.back()))
                    finalEmptyLine = true;
            };
            // Whole replacements, as Replace All makes them: a deletion, then an insertion.
            bool endedWithBreak = !model.isEmpty() && IsLineBreakChar(model.back());
            ASSERT_EQ(s.DeleteText(cursor, count), count);
            model.remove(cursor, count);
            edited(endedWithBreak);
            endedWithBreak = !model.isEmpty() && IsLineBreakChar(model.back());
            s.InsertTextAt(piece, cursor);
            model.insert(cursor, piece);
            edited(endedWithBreak);
            if (direction > 0)
                cursor += int(piece.size());

            const std::vector<int> starts = Rebuilt(model, finalEmptyLine);
            ASSERT_EQ(s.GetTextLength(), model.size());
            ASSERT_EQ(s.GetCount(), int(starts.size())) << "round " << round << " step " << step;
            const int n = int(model.size());
            for (int probe = 0; probe < 6; ++probe) {
                const int line = int(rng() % (starts.size() + 1));
                const int at = int(rng() % (n + 1));
                if (line < int(starts.size())) {
                    ASSERT_EQ(s.GetLineStart(line), starts[std::size_t(line)] + 1) << "round " << round << " step " << step;
                    const int end = line + 1 < int(starts.size()) ? starts[std::size_t(line) + 1] : n;
                    QString content = model.mid(starts[std::size_t(line)], end - starts[std::size_t(line)]);
                    while (!content.isEmpty() && IsLineBreakChar(content.back()))
                        content.chop(1);
                    ASSERT_EQ(s.Get(line), content);
                    EXPECT_EQ(s.GetLineSpan(line), end - starts[std::size_t(line)]);
                }
                const int near = std::clamp(cursor - 3 + int(rng() % 7), 0, n);
                EXPECT_EQ(s.GetSubText(near + 1, 5), model.mid(near, 5));
                EXPECT_EQ(s.GetSubText(at + 1, 9), model.mid(at, 9));
                if (at < n) {
                    EXPECT_EQ(s.GetChar(at + 1), model[at]);
                }
                if (!starts.empty() && at > 0) {
                    // The last line starting at or before the offset, the column clamped to its content.
                    const auto line = std::size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
                    const int column = std::min(at - starts[line], s.GetLineLength(int(line)));
                    EXPECT_EQ(s.PosToCaret(at), QPoint(column, int(line)));
                    EXPECT_EQ(s.CaretToPos(QPoint(column, int(line))), starts[line] + column);
                }
                EXPECT_EQ(s.TextFrom(near).toString(), model.mid(near));
                EXPECT_EQ(s.TextTo(near).toString(), model.left(near));
            }
            if (step % 97 == 0) {
                ASSERT_EQ(s.GetTextStr(), model);
                ASSERT_EQ(Starts(s), starts);
            }
        }
        ASSERT_EQ(s.GetTextStr(), model);
        ASSERT_EQ(Starts(s), Rebuilt(model, finalEmptyLine));
    }
}

// ---- The read window ------------------------------------------------------------------------------

// The analysis reads after each key through the window: a key and that read move what lies
// between the edit and the window's end, whatever the length of the text behind it. Reading the
// whole text instead moves all of that text on every key.
TEST(MemoStringsReadWindow, AKeyAndTheReadAfterItMoveOnlyTheNeighbourhood)
{
    QString text;
    while (text.size() < 2'000'000)
        text += QStringLiteral("    $value = $this->items[$key] ?? 'default'; // a line of code\n");
    for (const int percent : {10, 50, 90}) {
        SCOPED_TRACE(percent);
        TSyntMemoStrings s;
        s.SetTextStr(text);
        const int step = s.WindowStep();
        int pos = int(qint64(text.size()) * percent / 100);
        s.InsertText(QStringLiteral("a"), pos++);
        s.ReadWindow(pos); // the first key after loading may place the gap once
        for (int key = 0; key < 20; ++key) {
            const std::int64_t before = s.MovedChars();
            s.InsertText(QStringLiteral("a"), pos);
            ++pos;
            // The analysis starts a little before the edit and reads a little past it.
            const QString &window = s.ReadWindow(pos - 8);
            ASSERT_TRUE(s.WidenWindow(window, pos + 100));
            ASSERT_GT(window.size(), pos + 100);
            // Back to the edit and out again: twice the window's reach behind the edit at most.
            EXPECT_LE(s.MovedChars() - before, 2 * step + 2) << "key " << key;
        }
        const int tail = s.GetTextLength() - pos;
        const std::int64_t before = s.MovedChars();
        s.InsertText(QStringLiteral("a"), pos);
        EXPECT_EQ(s.GetTextStr().size(), text.size() + 22);
        EXPECT_GE(s.MovedChars() - before, tail) << "the whole text read moves the text behind the edit";
    }
}

// The window is one string the storage keeps: it grows in place (a reference sees that), shows
// the text's first characters exactly, and survives reads of the whole text; widening stops at
// the end of the text. Random edits, windows and widenings against a plain string.
TEST(MemoStringsReadWindow, TheWindowIsAlwaysTheStartOfTheText)
{
    std::mt19937 rng(70);
    for (const int step : {1, 7, 4096}) {
        SCOPED_TRACE(step);
        TSyntMemoStrings s;
        s.SetWindowStep(step);
        QString model;
        for (int i = 0; i < 300; ++i)
            model += QStringLiteral("line %1\n").arg(i);
        s.SetTextStr(model);
        for (int round = 0; round < 300; ++round) {
            const int length = int(model.size());
            const int at = int(rng() % unsigned(length + 1));
            if (rng() % 3 == 0 && at < length) {
                const int count = std::min(1 + int(rng() % 4), length - at);
                s.DeleteText(at, count);
                model.remove(at, count);
            } else {
                const QString piece = rng() % 2 ? QStringLiteral("x") : QStringLiteral("ab\ncd");
                s.InsertTextAt(piece, at);
                model.insert(at, piece);
            }
            const int n = int(model.size());
            const int to = int(rng() % unsigned(n + 2));
            const QString &window = s.ReadWindow(to);
            ASSERT_TRUE(s.IsReadWindow(window));
            ASSERT_GE(window.size(), std::min(to, n));
            ASSERT_LE(window.size(), n);
            ASSERT_EQ(window, model.left(window.size())) << "round " << round;
            const int past = int(rng() % unsigned(n + 5));
            const bool inside = s.WidenWindow(window, past);
            EXPECT_EQ(inside, past < n);
            if (inside) {
                EXPECT_GT(window.size(), past);
            }
            ASSERT_EQ(window, model.left(window.size()));
            if (round % 5 == 0) {
                // A whole read closes the gap behind the window: what it shows stays.
                ASSERT_EQ(s.GetTextStr(), model);
                ASSERT_EQ(window, model.left(window.size()));
            }
            if (round % 7 == 0) {
                // A view that moves the gap into the window cuts the window there.
                const int from = int(rng() % unsigned(n + 1));
                EXPECT_EQ(s.TextFrom(from).toString(), model.mid(from));
                ASSERT_LE(window.size(), n);
                ASSERT_EQ(window, model.left(window.size()));
            }
        }
        QString other = model;
        EXPECT_FALSE(s.WidenWindow(other, 0)) << "only the window itself widens";
    }
}

// ---- Undo and the modified state ---------------------------------------------------------------

TEST(MemoStringsUndo, InsertAfterDeleteFolds)
{
    const struct {
        const char *what;
        bool group;        // inside an open group
        bool saveBetween;  // the document saved after the delete
        int samePos;       // 0: same position
        int records;
        TUndoKind kind;
    } cases[] = {
        {"in the open group: one replace record", true, false, 0, 1, ukInsert},
        {"no group open: two records", false, false, 0, 2, ukDelete},
        {"the delete was saved: two records", true, true, 0, 2, ukDelete},
        {"another position: two records", true, false, 1, 2, ukDelete},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        TSyntMemoStrings s;
        if (t.group)
            s.BeginUndoGroup();
        s.AddUndo(ukDelete, "", "old", 4, false);
        if (t.saveBetween)
            s.MarkSaved();
        s.AddUndo(ukInsert, "new", "", 4 + t.samePos, true);
        ASSERT_EQ(s.UndoCount(), t.records);
        EXPECT_EQ(s.UndoItem(0).Kind, t.kind);
        if (t.records == 1) {
            EXPECT_EQ(s.UndoItem(0).InsertedText, "new");
            EXPECT_EQ(s.UndoItem(0).DeletedText, "old");
            EXPECT_TRUE(s.UndoItem(0).CaretAfter);
        }
        // Backspace, save, then typing must leave the document modified.
        EXPECT_EQ(s.GetModified(), true);
    }
}

TEST(MemoStringsUndo, ModifiedStateAndEvents)
{
    TRecorded r;
    TSyntMemoStrings &s = r.s;
    auto expectState = [&](bool modified, int events) {
        EXPECT_EQ(s.GetModified(), modified);
        EXPECT_EQ(r.modifiedEvents, events);
    };
    expectState(false, 0);
    s.AddUndo(ukInsert, "a", "", 0, false);
    expectState(true, 1);
    s.AddUndo(ukInsert, "b", "", 1, false);
    expectState(true, 1);            // no transition, no event
    s.MarkSaved();
    expectState(false, 2);
    s.SetRedoCount(2);               // both undone
    expectState(true, 3);
    s.MarkSaved();                   // saved while two records are undone
    expectState(false, 4);
    s.SetRedoCount(1);               // redo one
    expectState(true, 5);
    s.SetRedoCount(2);
    expectState(false, 6);
    s.AddUndo(ukInsert, "c", "", 0, false); // drops the redoable records
    EXPECT_EQ(s.UndoCount(), 1);
    EXPECT_EQ(s.RedoCount(), 0);
    expectState(true, 7);
    s.SetModified(false);            // clears the history
    EXPECT_EQ(s.UndoCount(), 0);
    expectState(false, 8);
    s.SetModified(true);
    expectState(true, 9);
    s.ClearUndo();                   // the flag stays
    expectState(true, 9);
    s.MarkSaved();
    expectState(false, 10);
}

TEST(MemoStringsUndo, PuttingBackWhatWasJustDeletedLeavesNoRecord)
{
    TSyntMemoStrings s;
    s.AddUndo(ukInsert, "x", "", 0, false);
    s.MarkSaved();
    s.BeginUndoGroup();
    s.AddUndo(ukDelete, "", " ", 4, false);
    EXPECT_TRUE(s.GetModified());
    s.AddUndo(ukInsert, " ", "", 4, true);
    s.EndUndoGroup();
    EXPECT_EQ(s.UndoCount(), 1);
    EXPECT_FALSE(s.GetModified());
}

TEST(MemoStringsUndo, AnEditAfterUndoingPastTheSavePointNeverLooksSaved)
{
    // Saved with two records done, one undone, then a new record written where the saved one
    // was: the count of done records is back at the save point, the text is not.
    for (const int undone : {1, 2}) {
        SCOPED_TRACE(undone);
        TSyntMemoStrings s;
        s.AddUndo(ukInsert, "a", "", 0, false);
        s.AddUndo(ukInsert, "b", "", 1, false);
        s.MarkSaved();
        s.SetRedoCount(undone);
        for (int i = 0; i < undone; ++i)
            s.AddUndo(ukInsert, "c", "", 0, false);
        EXPECT_EQ(s.UndoCount(), 2);
        EXPECT_TRUE(s.GetModified());
        s.SetRedoCount(s.UndoCount()); // undo all: still not the saved text
        EXPECT_TRUE(s.GetModified());
    }
}

TEST(MemoStringsUndo, SetModifiedFalseMarksLinesSaved)
{
    TSyntMemoStrings s;
    s.SetTextStr("a\nb\nc");
    s.InsertText("x", 0);
    s.InsertText("y\n", 4);
    ASSERT_EQ(States(s), (std::vector<int>{1, 1, 2, 0}));
    s.SetModified(false);
    EXPECT_EQ(States(s), (std::vector<int>{3, 3, 3, 0}));
}

TEST(MemoStringsUndo, GroupsNest)
{
    TSyntMemoStrings s;
    EXPECT_EQ(s.UndoGroup(), -1);
    s.BeginUndoGroup();
    s.BeginUndoGroup();
    EXPECT_EQ(s.UndoGroup(), 0);
    s.AddUndo(ukInsert, "a", "", 0, false);
    s.EndUndoGroup();
    EXPECT_EQ(s.UndoGroup(), 0);     // still open
    s.EndUndoGroup();
    EXPECT_EQ(s.UndoGroup(), -1);
    s.EndUndoGroup();                // a third end leaves it closed
    EXPECT_EQ(s.UndoGroup(), -1);
    s.BeginUndoGroup();
    EXPECT_EQ(s.UndoGroup(), 1);     // one more than the last done record's group
    s.EndUndoGroup();
    EXPECT_EQ(s.UndoItem(0).Group, 0);
}

TEST(MemoStringsUndo, LimitDropsWholeGroupsOnly)
{
    {
        // Three records at the save point, limit 3: a fourth drops the oldest; undoing it
        // again reaches the saved text.
        TSyntMemoStrings s;
        s.SetUndoLimit(3);
        for (int i = 0; i < 3; ++i)
            s.AddUndo(ukInsert, "a", "", i, false);
        s.MarkSaved();
        s.AddUndo(ukInsert, "b", "", 3, false);
        EXPECT_EQ(s.UndoCount(), 3);
        EXPECT_EQ(s.UndoItem(0).Position, 1);
        EXPECT_TRUE(s.GetModified());
        s.SetRedoCount(1);
        EXPECT_FALSE(s.GetModified());
    }
    {
        // The saved state itself dropped: modified until saved again.
        TSyntMemoStrings s;
        s.SetUndoLimit(1);
        s.AddUndo(ukInsert, "a", "", 0, false);
        s.MarkSaved();
        s.AddUndo(ukInsert, "b", "", 1, false);
        s.AddUndo(ukInsert, "c", "", 2, false);
        s.SetRedoCount(1);
        EXPECT_TRUE(s.GetModified());
    }
    {
        // One action writing more records than the limit keeps all of them.
        TSyntMemoStrings s;
        s.SetUndoLimit(3);
        s.AddUndo(ukInsert, "first", "", 0, false);
        s.BeginUndoGroup();
        for (int i = 0; i < 5; ++i)
            s.AddUndo(ukInsert, "x", "", i, false);
        s.EndUndoGroup();
        EXPECT_EQ(s.UndoCount(), 5); // the older record went, the whole group stays
        EXPECT_EQ(s.UndoItem(0).InsertedText, "x");
        s.BeginUndoGroup();
        s.AddUndo(ukInsert, "y", "", 9, false);
        s.AddUndo(ukInsert, "z", "", 9, false);
        s.EndUndoGroup();
        ASSERT_EQ(s.UndoCount(), 2); // the big group goes as a whole when a newer one comes
        EXPECT_EQ(s.UndoItem(0).InsertedText, "y");
        s.SetUndoLimit(1);           // never a part of the newest group
        EXPECT_EQ(s.UndoCount(), 2);
    }
    {
        // A group that once filled the whole history is cut back by a new edit after undoing
        // part of it: the next drop takes only what is left of that group.
        TSyntMemoStrings s;
        s.SetUndoLimit(2);
        s.BeginUndoGroup();
        for (int i = 0; i < 3; ++i)
            s.AddUndo(ukInsert, "g", "", i, false);
        s.EndUndoGroup();
        s.SetRedoCount(2);
        s.AddUndo(ukInsert, "p", "", 5, false);
        s.AddUndo(ukInsert, "q", "", 6, false);
        ASSERT_EQ(s.UndoCount(), 2);
        EXPECT_EQ(s.UndoItem(0).InsertedText, "p");
        EXPECT_EQ(s.UndoItem(1).InsertedText, "q");
    }
}

} // namespace
