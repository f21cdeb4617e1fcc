// User ranges: lines from positions, the one-line text form, following edits, styles, line
// highlights, separators, lookups by position (checked against a walk) and the state-file section.

#include "LayoutTestSupport.h"

#include "vxGutter.h"
#include "vxUserRanges.h"

#include "vxSyntAnalStyles.h"

#include "IniFile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

namespace {

// Twelve lines "line 0" .. "line 11", each 7 characters with its line break.
QString Lines()
{
    QString text;
    // Base 36 keeps the number to one character, with 10 written as "a" and 11 as "b". That is
    // what makes the lines equally long, so line n starts at 7 * n.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("line %1\n").arg(i, 1, 36);
    return text;
}

// Fixture with a memo of twelve lines, a style collection assigned to it as user styles, and
// helpers that fill both. Ranges is a reference to the memo's own collection, so Memo has to be
// declared before it.
class UserRanges : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TSyntStyles Styles;
    TUserRanges &Ranges = *Memo.UserRanges();

    UserRanges()
    {
        layouttest::UseFixedMetrics(Memo);
        Memo.SetText(Lines());
        Memo.SetUserStyles(&Styles);
    }
    // Adds a user style. Ranges refer to it by its display name, and clNone for a colour means
    // that the style leaves that colour alone.
    TSyntaxFormat *Style(const QString &Name, TColor Bg, TColor Font,
                         TSyntaxFormat::TFormatType Type = TSyntaxFormat::ftColor)
    {
        TSyntaxFormat *style = Styles.Styles()->Add();
        style->SetDisplayName(Name);
        style->SetFormatType(Type);
        style->SetBgColor(Bg);
        style->Font()->SetColor(Font);
        return style;
    }
    // Adds a range covering [Start, End) to the memo's collection, End being the first position
    // after it. An empty StyleName gives a range without a style, which the style lookups skip.
    TUserRange *Range(int Start, int End, const QString &StyleName = QString())
    {
        TUserRange *range = Ranges.Add();
        range->SetStartPos(Start);
        range->SetEndPos(End);
        range->SetStyle(StyleName);
        return range;
    }
};

TEST_F(UserRanges, LinesFollowPositionsWithTheColumnZeroRule)
{
    TUserRange *range = Range(Memo.LineIndex(2) + 3, Memo.LineIndex(8));
    EXPECT_EQ(range->StartLine(), 2);
    EXPECT_EQ(range->EndLine(), 7) << "EndPos at column 0 of line 8";
    range->SetEndPos(Memo.LineIndex(8) + 1);
    EXPECT_EQ(range->EndLine(), 8);
    range->SetEndLine(7);
    EXPECT_EQ(range->EndPos(), Memo.LineIndex(8));
    // No line start follows the last line, so the end has to come from the text length instead.
    range->SetEndLine(Memo.LineCount() - 1);
    EXPECT_EQ(range->EndPos(), Memo.GetTextLength()) << "the last line ends at the text end";
    range->SetStartLine(4);
    EXPECT_EQ(range->StartPos(), Memo.LineIndex(4));
    // A detached collection keeps no lines.
    TUserRanges detached(nullptr);
    TUserRange *loose = detached.Add();
    loose->SetEndPos(50);
    EXPECT_EQ(loose->EndLine(), 0);
}

TEST_F(UserRanges, TheTextForm)
{
    TUserRanges detached(nullptr);
    TUserRange *note = detached.Add();
    note->SetStartPos(10);
    note->SetEndPos(250);
    note->SetCollapsable(true);
    // The third field adds up the flags: lbTop and lbBottom give 3 and collapsable adds 4, which
    // makes 7. Highlighting lines adds 8, hence the 15 further down.
    note->SetLineBreaks(TUserRange::lbTop | TUserRange::lbBottom);
    note->SetStyle(QStringLiteral("Note"));
    // The fields are start, end, flags, quoted style name, line break colour and tag. The colour
    // was not set here, so 16711680, which is 0xFF0000, is the default.
    EXPECT_EQ(note->AsString(), QStringLiteral("10;250;7;\"Note\";16711680;0"));
    note->SetHighlightLines(true);
    note->SetTag(-3);
    EXPECT_EQ(note->AsString(), QStringLiteral("10;250;15;\"Note\";16711680;-3"));

    // Fields that are absent keep their defaults. A field that is no number ends the reading:
    // "10;abc;4" keeps the start, and neither the end nor the 4 behind it is taken over. Blanks,
    // tabs and control characters separate fields as semicolons do, and a doubled quote inside the
    // style name stands for one. The literal is split before "6" because the hex escape would
    // otherwise swallow that digit.
    const struct {
        const char *Text;
        int Start, End, Flags;
        const char *Style;
        int Color, Tag;
    } rows[] = {
        {"10;250;7;\"Note\";16711680;0", 10, 250, 7, "Note", 0xFF0000, 0},
        {"1;2;8;\"Note; \"\"x\"\"\";255;9", 1, 2, 8, "Note; \"x\"", 255, 9},
        {"10;250", 10, 250, 0, "", 0xFF0000, 0},
        {"10;abc;4", 10, 0, 0, "", 0xFF0000, 0},
        {" 3 4\t1 \"S\" 5\x01" "6", 3, 4, 1, "S", 5, 6},
        {"", 0, 0, 0, "", 0xFF0000, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Text);
        TUserRange *range = detached.Add();
        range->SetAsString(QString::fromUtf8(row.Text));
        EXPECT_EQ(range->StartPos(), row.Start);
        EXPECT_EQ(range->EndPos(), row.End);
        // The low two bits are the line breaks, bit 4 is collapsable and bit 8 the line highlight,
        // so one flags number checks three properties.
        EXPECT_EQ(range->LineBreaks().toInt(), row.Flags & 3);
        EXPECT_EQ(range->Collapsable(), (row.Flags & 4) != 0);
        EXPECT_EQ(range->HighlightLines(), (row.Flags & 8) != 0);
        EXPECT_EQ(range->Style(), QString::fromUtf8(row.Style));
        EXPECT_EQ(int(range->LineBreakColor()), row.Color);
        EXPECT_EQ(range->Tag(), row.Tag);
        // What it reads it writes back the same way.
        TUserRange *again = detached.Add();
        // Two written forms are compared, not the row's text, because a short row such as "10;250"
        // is written out with its six fields.
        again->SetAsString(range->AsString());
        EXPECT_EQ(again->AsString(), range->AsString());
    }

    // In a control's collection positions stay inside the text; a detached one keeps them.
    TUserRange *stale = Ranges.Add();
    // The end beyond the text is pulled back to the text length, while 70 lies inside the 84
    // characters and stays.
    stale->SetAsString(QStringLiteral("70;9999;0"));
    EXPECT_EQ(stale->StartPos(), 70);
    EXPECT_EQ(stale->EndPos(), Memo.GetTextLength());
    // Limiting works at the lower end too: -5 becomes 0.
    stale->SetAsString(QStringLiteral("-5;3"));
    EXPECT_EQ(stale->StartPos(), 0);
    TUserRange *kept = detached.Add();
    kept->SetAsString(QStringLiteral("70;9999"));
    EXPECT_EQ(kept->EndPos(), 9999);
}

TEST_F(UserRanges, RangesFollowEdits)
{
    TUserRange *range = Range(20, 30);
    // An insertion exactly at the start leaves the start where it is and moves only the end, from
    // 30 to 35.
    Memo.ReplaceText(20, 0, QStringLiteral("abcde"));
    EXPECT_EQ(range->StartPos(), 20);
    EXPECT_EQ(range->EndPos(), 35) << "text typed at the start joins the range";
    // One position earlier the insertion lies outside the range, so both ends move by five, to 25
    // and 40.
    Memo.ReplaceText(19, 0, QStringLiteral("abcde"));
    EXPECT_EQ(range->StartPos(), 25);
    EXPECT_EQ(range->EndPos(), 40);
    // A line break before it moves its lines.
    Memo.ReplaceText(0, 0, QStringLiteral("\n"));
    EXPECT_EQ(range->StartLine(), Memo.PosToCaret(26).y());
    // Removes exactly the 15 characters of [26, 41). The range object is freed by this, so the
    // pointer must not be used any more.
    Memo.ReplaceText(26, 15, QString());
    EXPECT_EQ(Ranges.Count(), 0) << "deleting its whole text frees it";
}

// GetStyleEntries() collects the styled ranges that hold a position and returns the next position
// at which the answer may change, or -1 if there is none. A caller can therefore treat the text up
// to that position as one run.
TEST_F(UserRanges, StyleEntriesWithTheirNextChange)
{
    Style(QStringLiteral("A"), clRed, clNone);
    Style(QStringLiteral("B"), clBlue, clNone);
    Range(10, 20, QStringLiteral("A"));
    Range(15, 30, QStringLiteral("B"));
    Range(40, 50, QStringLiteral("Missing"));
    Range(5, 8); // no style
    // At 16 both ranges hold the position. The later one in the collection is listed first, and
    // the nearest change is 20, where A ends. From 0 the next change is 10 and not 5, since the
    // range without a style is passed over. From 30 the answer is 40, because a start ahead is
    // reported even if its style does not exist.
    const struct {
        int Pos;
        const char *Entries;
        int Next;
    } rows[] = {
        {0, "", 10}, {10, "A 10-20", 15}, {16, "B 15-30 A 10-20", 20}, {20, "B 15-30", 30}, {30, "", 40},
        {45, "", -1}, // a range of a missing style adds and proposes nothing
        {50, "", -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Pos);
        TStyleEntries entries;
        EXPECT_EQ(Ranges.GetStyleEntries(row.Pos, entries), row.Next);
        // Entries are flattened into one string such as "B 15-30 A 10-20", so a single comparison
        // covers style, limits and order.
        QStringList words;
        for (int i = 0; i < entries.GetCount(); ++i)
            words << QStringLiteral("%1 %2-%3")
                         .arg(entries.GetItems(i)->Style->DisplayName())
                         .arg(entries.GetItems(i)->StartPos)
                         .arg(entries.GetItems(i)->EndPos);
        EXPECT_EQ(words.join(u' '), QString::fromUtf8(row.Entries));
    }
    // Inactive: the ranges stay, nothing draws or highlights.
    Ranges.SetActive(false);
    TStyleEntries entries;
    EXPECT_EQ(Ranges.GetStyleEntries(16, entries), -1);
    EXPECT_EQ(entries.GetCount(), 0);
    EXPECT_EQ(Ranges.Count(), 4);
    EXPECT_EQ(Ranges.RangeAtPos(16), nullptr);
}

TEST_F(UserRanges, LineHighlightsAndSeparators)
{
    // The red font colour is there to be ignored: a background style passes on only its yellow.
    Style(QStringLiteral("Back"), clYellow, clRed, TSyntaxFormat::ftBackGround);
    Style(QStringLiteral("Front"), clNone, clGreen);
    TUserRange *back = Range(Memo.LineIndex(2), Memo.LineIndex(5), QStringLiteral("Back"));
    back->SetHighlightLines(true);
    TUserRange *front = Range(Memo.LineIndex(4), Memo.LineIndex(6), QStringLiteral("Front"));
    front->SetHighlightLines(true);
    Range(Memo.LineIndex(0), Memo.LineIndex(1), QStringLiteral("Back")); // not highlighting lines
    const struct {
        int Line;
        bool Highlight;
        TColor Bg, Font;
    } rows[] = {
        {0, false, clNone, clNone},
        {2, true, clYellow, clNone},  // a background style never sets the font colour
        {4, true, clYellow, clGreen}, // the later range wins where it sets something
        {5, true, clNone, clGreen},
        {6, false, clNone, clNone},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Line);
        bool highlight = false;
        TColor bg = clNone, font = clNone;
        Ranges.GetLineHighlight(row.Line, highlight, bg, font);
        EXPECT_EQ(highlight, row.Highlight);
        EXPECT_EQ(bg, row.Bg);
        EXPECT_EQ(font, row.Font);
        // The line record the renderer fills gets the same colours.
        TLineHighlightAttr own[2];
        Memo.GetLineHighlights(Memo.MeasureCanvas(), row.Line, own);
        EXPECT_EQ(own[0].BgColor, row.Bg);
        EXPECT_EQ(own[0].FontColor, row.Font);
    }
    Ranges.SetActive(false);
    bool highlight = false;
    TColor bg = clNone, font = clNone;
    Ranges.GetLineHighlight(4, highlight, bg, font);
    EXPECT_FALSE(highlight);
    TLineHighlightAttr none[2];
    Memo.GetLineHighlights(Memo.MeasureCanvas(), 4, none);
    EXPECT_EQ(none[0].BgColor, clNone);
    Ranges.SetActive(true);

    // The second record: the colours of the gutter objects collected for the line.
    TGutterObject *marked = Memo.Gutter()->Objects()->Add();
    marked->SetLine(3);
    marked->SetBgColor(clAqua);
    marked->SetSelInvertColors(true);
    // A second object on the same line with no colours of its own. It must not wipe out what the
    // first one contributed.
    Memo.Gutter()->Objects()->Add()->SetLine(3);
    TLineHighlightAttr records[2];
    Memo.GetLineHighlights(Memo.MeasureCanvas(), 3, records);
    EXPECT_EQ(records[1].BgColor, clAqua);
    EXPECT_EQ(records[1].FontColor, clNone);
    EXPECT_TRUE(records[1].Inverted);
    Memo.GetLineHighlights(Memo.MeasureCanvas(), 2, records);
    EXPECT_EQ(records[1].BgColor, clNone) << "objects of another line";
    Memo.Gutter()->Objects()->Clear();

    // Separators above the first line and below the last.
    back->SetLineBreaks(TUserRange::lbTop);
    front->SetLineBreaks(TUserRange::lbBottom);
    front->SetLineBreakColor(clMaroon);
    // No break colour was set on this range, so the default one is returned.
    EXPECT_EQ(Ranges.GetLineBreakColor(2), TColor(0xFF0000));
    EXPECT_EQ(Ranges.GetLineBreakColor(6), clMaroon) << "below line 5, the last of [4, 6)";
    EXPECT_EQ(Ranges.GetLineBreakColor(5), clNone);
    EXPECT_EQ(Ranges.GetLineBreakColor(3), clNone);
    TRecordingCanvas canvas;
    EXPECT_TRUE(Ranges.DrawLineSeparator(canvas, 6, QRect(10, 96, 100, 16)));
    EXPECT_FALSE(Ranges.DrawLineSeparator(canvas, 3, QRect(10, 48, 100, 16)));
    EXPECT_EQ(canvas.Drawing(), (QStringList{QStringLiteral("MoveTo(10,96)"), QStringLiteral("LineTo(110,96)")}));
    Ranges.SetActive(false);
    EXPECT_EQ(Ranges.GetLineBreakColor(2), clNone);
}

TEST_F(UserRanges, RangeAtPosAndFindRange)
{
    // The ranges overlap so that each rule decides somewhere. Position 22 lies in three of them,
    // with starts 10, 20 and 20. At 27 the tied one has ended, at 31 only the outer one is left,
    // and at 38 the one starting at 35 wins over it.
    TUserRange *outer = Range(10, 40);
    TUserRange *first = Range(20, 30);
    TUserRange *tie = Range(20, 25);
    TUserRange *late = Range(35, 60);
    EXPECT_EQ(Ranges.RangeAtPos(5), nullptr);
    EXPECT_EQ(Ranges.RangeAtPos(12), outer);
    EXPECT_EQ(Ranges.RangeAtPos(22), first) << "largest start, first on a tie";
    EXPECT_EQ(Ranges.RangeAtPos(27), first);
    EXPECT_EQ(Ranges.RangeAtPos(31), outer);
    EXPECT_EQ(Ranges.RangeAtPos(38), late);
    EXPECT_EQ(Ranges.RangeAtPos(60), nullptr);
    // The arguments are start and length, and both must match exactly: [20, 25) has length 5, [20,
    // 30) has length 10, and 7 finds nothing although both ranges start at 20.
    EXPECT_EQ(Ranges.FindRange(20, 5), tie);
    EXPECT_EQ(Ranges.FindRange(20, 10), first);
    EXPECT_EQ(Ranges.FindRange(20, 7), nullptr);
    // Moving a range is seen at once.
    tie->SetStartPos(21);
    EXPECT_EQ(Ranges.RangeAtPos(22), tie);
}

// The lookups by binary search answer what a walk over every range answers.
TEST_F(UserRanges, LookupsAgreeWithAWalk)
{
    Style(QStringLiteral("A"), clRed, clNone);
    // The fixed seed makes a run repeat the same ranges, so a failure reported with its round and
    // position can be reproduced.
    std::mt19937 random(19);
    const int length = Memo.GetTextLength();
    for (int round = 0; round < 30; ++round) {
        Ranges.Clear();
        const int count = 1 + int(random() % 25);
        for (int i = 0; i < count; ++i) {
            const int start = int(random() % unsigned(length));
            // The end lies 1 to 20 characters after the start, so no range is created empty. About
            // a third of them get no style, which exercises the skipping as well.
            Range(start, start + 1 + int(random() % 20), random() % 3 ? QStringLiteral("A") : QString());
        }
        // Runs up to and including the text length, the position after the last character.
        for (int pos = 0; pos <= length; ++pos) {
            TUserRange *best = nullptr;
            int next = -1;
            QList<TUserRange *> holding;
            for (int i = 0; i < Ranges.Count(); ++i) {
                TUserRange *range = Ranges.Items(i);
                // The strict comparison keeps the earlier range when two starts are equal, which
                // is the tie rule of RangeAtPos().
                if (range->StartPos() <= pos && pos < range->EndPos() && (!best || range->StartPos() > best->StartPos()))
                    best = range;
            }
            // Walks backwards because the entries list later ranges first, so "holding" can be
            // compared index by index.
            for (int i = Ranges.Count() - 1; i >= 0; --i) {
                TUserRange *range = Ranges.Items(i);
                if (range->Style().isEmpty())
                    continue;
                // The next change is the nearest of two kinds of position: the start of a range
                // still ahead and the end of a range that holds pos. Ranges that have already
                // ended contribute nothing.
                if (range->StartPos() > pos)
                    next = next < 0 ? range->StartPos() : std::min(next, range->StartPos());
                else if (pos < range->EndPos()) {
                    holding << range;
                    next = next < 0 ? range->EndPos() : std::min(next, range->EndPos());
                }
            }
            // ASSERT stops at the first difference; otherwise one mistake could be reported for
            // thousands of positions.
            ASSERT_EQ(Ranges.RangeAtPos(pos), best) << "round " << round << " pos " << pos;
            TStyleEntries entries;
            ASSERT_EQ(Ranges.GetStyleEntries(pos, entries), next) << "round " << round << " pos " << pos;
            ASSERT_EQ(entries.GetCount(), holding.size());
            for (int i = 0; i < entries.GetCount(); ++i) {
                ASSERT_EQ(entries.GetItems(i)->StartPos, holding[i]->StartPos());
                ASSERT_EQ(entries.GetItems(i)->EndPos, holding[i]->EndPos());
            }
        }
    }
}

TEST_F(UserRanges, StylesComeFromTheUserStylesThenTheLexer)
{
    TSyntaxFormat *own = Style(QStringLiteral("Note"), clRed, clNone);
    EXPECT_EQ(Ranges.StyleByName(QStringLiteral("Note")), own);
    // No lexer is attached yet, so a name missing from the user styles is not found at all.
    EXPECT_EQ(Ranges.StyleByName(QStringLiteral("Keyword")), nullptr);
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    TSyntaxFormat *keyword = lexer->Formats()->Add();
    keyword->SetDisplayName(QStringLiteral("Keyword"));
    Memo.SetSyntaxAnalyzer(lexer);
    EXPECT_EQ(Ranges.StyleByName(QStringLiteral("Keyword")), keyword);
    EXPECT_EQ(Ranges.StyleByName(QStringLiteral("Note")), own);
    // The lexer belongs to "owner", a local that goes away before the fixture's Memo. It is
    // detached while both still exist, so the memo is not left pointing at it.
    Memo.SetSyntaxAnalyzer(nullptr);
}

TEST_F(UserRanges, TheStateFileSection)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString file = profile.filePath(QStringLiteral("state.ini"));
    {
        // The braces end the file object's life here, which closes the file before SaveToIni()
        // works on it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Seeds the file with a foreign section that has to survive and with two old ranges. Key 7
        // is the telling one: saving two ranges writes keys 0 and 1, so a 7 left behind would come
        // back on the next load.
        out.write("[Editor]\nCaretPosX=3\n[USER_RANGES]\n0=1;2\n7=5;6\n");
    }
    // The semicolon in the style name is also the field separator, so this name survives only
    // because it is written in quotes.
    Range(10, 20, QStringLiteral("Note; x"))->SetCollapsable(true);
    Range(30, 40);
    Ranges.SaveToIni(file);
    {
        const TMemIniFile ini(file);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Editor"), QStringLiteral("CaretPosX"), QString()), QStringLiteral("3"));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("USER_RANGES")), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        EXPECT_EQ(ini.ReadString(QStringLiteral("USER_RANGES"), QStringLiteral("0"), QString()),
                  QStringLiteral("10;20;4;\"Note; x\";16711680;0"));
    }

    // Keys in file order, values limited to the text, an emptied range dropped.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Of the five entries three remain in a control. The end of 80;9999 is cut to the text
        // length. 9000;9999 has both ends cut to the same place and becomes empty, and the entry
        // without a value reads as 0;0, so both are dropped. The keys are out of numeric order to
        // show that file order counts.
        out.write("[USER_RANGES]\n5=30;40\n1=10;20;4;\"Note; x\"\n9=80;9999\n2=9000;9999\n3=\n[Other]\nk=v\n");
    }
    TSyntaxMemo other;
    other.SetText(Lines());
    other.UserRanges()->LoadFromIni(file);
    TUserRanges &loaded = *other.UserRanges();
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Items(0)->StartPos(), 30);
    EXPECT_EQ(loaded.Items(1)->Style(), QStringLiteral("Note; x"));
    EXPECT_TRUE(loaded.Items(1)->Collapsable());
    EXPECT_EQ(loaded.Items(2)->EndPos(), other.GetTextLength());
    // A detached collection keeps what the file says.
    TUserRanges detached(nullptr);
    detached.LoadFromIni(file);
    // With no text to limit them, the entries that ended up empty above are kept too, which makes
    // five.
    ASSERT_EQ(detached.Count(), 5);
    EXPECT_EQ(detached.Items(3)->StartPos(), 9000);
    EXPECT_EQ(detached.Items(4)->AsString(), QStringLiteral("0;0;0;\"\";16711680;0"));
}

// A state file of a hundred thousand ranges, as a hostile or long-lived one may be: loading
// is one pass (the kept lists were once re-sorted on every field, which ran for days at this
// size), and the lists still come out in collection order, also after a range moves.
TEST_F(UserRanges, AHugeStateFileLoadsWithItsListsInOrder)
{
    constexpr int count = 100000;
    // The ini object is filled in memory and handed straight to LoadFromIni(), so no large file
    // has to be written.
    TMemIniFile ini(QStringLiteral("unsaved.ini"));
    for (int i = 0; i < count; ++i) {
        const int flags = (i % 7 == 0 ? 1 : 0) | (i % 5 == 0 ? 4 : 0);
        const QString style = i % 3 == 0 ? QStringLiteral("Note") : QString();
        // Starts run from 0 to 69 and ends from 5 to 74, within the text's 84 characters. No range
        // is limited to nothing and dropped, so the full count can be expected.
        ini.WriteString(QStringLiteral("USER_RANGES"), QString::number(i),
                        QStringLiteral("%1;%2;%3;\"%4\"").arg(i % 70).arg(i % 70 + 5).arg(flags).arg(style));
    }
    Ranges.LoadFromIni(ini);
    ASSERT_EQ(Ranges.Count(), count);
    auto inCollectionOrder = [this](const QList<TUserRange *> &List) {
        // Notes each range's place in one pass. Asking for the place of every listed range
        // separately could make the check itself quadratic at this size.
        QHash<const TUserRange *, int> index;
        for (int i = 0; i < Ranges.Count(); ++i)
            index.insert(Ranges.Items(i), i);
        for (qsizetype i = 1; i < List.size(); ++i)
            if (index.value(List[i - 1]) >= index.value(List[i]))
                return false;
        return true;
    };
    // The additions round the divisions up, because i = 0 belongs to each group: the multiples of
    // 3 below 100000 number 33334, not 33333.
    EXPECT_EQ(Ranges.StyledRanges().size(), (count + 2) / 3);
    EXPECT_EQ(Ranges.CollapsibleRanges().size(), (count + 4) / 5);
    EXPECT_EQ(Ranges.LineBreakRanges().size(), (count + 6) / 7);
    EXPECT_TRUE(inCollectionOrder(Ranges.StyledRanges()));

    // Moving, restyling and deleting keep the lists true.
    TUserRange *last = Ranges.Items(count - 1); // styled: (count - 1) % 3 == 0
    ASSERT_EQ(last->Style(), QStringLiteral("Note"));
    // Moving the last range to the front changes no field of it, yet the styled list has to show
    // the new order.
    last->SetIndex(0);
    EXPECT_EQ(Ranges.StyledRanges().first(), last);
    // Losing its style takes the range off the list although it stays in the collection.
    last->SetStyle(QString());
    EXPECT_NE(Ranges.StyledRanges().first(), last);
    TUserRange *first = Ranges.StyledRanges().first();
    delete first;
    // The range no longer exists. Only the pointer value is compared, and it is not dereferenced.
    EXPECT_FALSE(Ranges.StyledRanges().contains(first));
    // Two fewer than at the start: the range that lost its style and the deleted one.
    EXPECT_EQ(Ranges.StyledRanges().size(), (count + 2) / 3 - 2);
}

// What loading many ranges costs, counted rather than timed: setting the fields of every range
// does no list work at all, the first look at the lists builds them in one pass over the ranges,
// and any number of changes before the next look costs one more pass. (Lists kept sorted on
// every setter cost the square of the ranges, each step asking a range for its place.)
TEST_F(UserRanges, ListWorkIsOnePassPerLookAfterChanges)
{
    constexpr int count = 20000;
    TMemIniFile ini(QStringLiteral("unsaved.ini"));
    for (int i = 0; i < count; ++i)
        ini.WriteString(QStringLiteral("USER_RANGES"), QString::number(i),
                        QStringLiteral("%1;%2;%3;\"%4\"").arg(i % 70).arg(i % 70 + 5).arg(i % 2 ? 5 : 0).arg(i % 3 ? QString() : QStringLiteral("Note")));
    Ranges.LoadFromIni(ini);
    ASSERT_EQ(Ranges.Count(), count);
    EXPECT_EQ(Ranges.ListWork(), 0) << "loading keeps no lists";
    EXPECT_EQ(Ranges.StyledRanges().size(), (count + 2) / 3);
    EXPECT_EQ(Ranges.CollapsibleRanges().size(), count / 2);
    // Two different lists were read, but the work equals one pass, so the first look built both.
    EXPECT_EQ(Ranges.ListWork(), count);
    for (int i = 0; i < count; i += 10)
        Ranges.Items(i)->SetStyle(QStringLiteral("Other"));
    // Two thousand changes have not touched the lists; they are rebuilt only when somebody reads
    // them.
    EXPECT_EQ(Ranges.ListWork(), count);
    // Every tenth range was given a style, 2000 in all, but the multiples of 30 among them, 667,
    // already had one: 6667 + 2000 - 667 = 8000.
    EXPECT_EQ(Ranges.StyledRanges().size(), (count + 2) / 3 + count / 10 - (count + 29) / 30);
    EXPECT_EQ(Ranges.ListWork(), 2 * count);
}

} // namespace
