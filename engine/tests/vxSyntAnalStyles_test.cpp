// Styles, style collections, style sets and their file, borders and style entries.

#include "vxSyntAnalStyles.h"

#include "vxSyntAnalDialogHooks.h"

#include "AtomicFile.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "RecordingCanvas.h"
#include "ScriptedPrompts.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Golden files sit in data/ beside this source, wherever the test runs from.
QString DataFile(const char *name)
{
    // PENDREL_SOURCE_DIR names the root of the source tree and takes precedence over the path
    // compiled in as PENDREL_TEST_SOURCE_DIR, so a built test can be pointed at another checkout
    // without a rebuild.
    return qEnvironmentVariable("PENDREL_SOURCE_DIR", QStringLiteral(PENDREL_TEST_SOURCE_DIR)) + QStringLiteral("/engine/tests/data/") + QLatin1String(name);
}

// The names come back in collection order, so a comparison against a list checks the positions of
// the items as well as their names.
QStringList Names(const TSyntCollection &collection)
{
    QStringList names;
    for (int i = 0; i < collection.Count(); ++i)
        names << collection.GetItems(i)->DisplayName();
    return names;
}

// An item kind of its own, to show that default names follow the item class.
class TTestRuleItem : public TSyntCollectionItem {
    Q_OBJECT
    Q_CLASSINFO("ItemBaseName", "Test rule")
public:
    using TSyntCollectionItem::TSyntCollectionItem;
    // Each call appends the item's own name, which turns the order in which the collection visits
    // its items into a list a test can compare.
    void Loaded() override { LoadedOrder << DisplayName(); }
    // Shared by all items of this class, so a test has to clear it before it calls Loaded on a
    // collection.
    static inline QStringList LoadedOrder;
};

// Counts how often its name is read: checking a name against the collection's must not read
// every other item's.
class TNameReadCountingItem : public TSyntCollectionItem {
    Q_OBJECT
public:
    using TSyntCollectionItem::TSyntCollectionItem;
    QString DisplayName() const override
    {
        // The counter is static, which lets this const method raise it. It counts calls from the
        // collection and from the test alike.
        ++Reads;
        return TSyntCollectionItem::DisplayName();
    }
    // One total for all items of the class. A test sets it to 0 before the work it measures and
    // reads it before it asks for any names itself.
    static inline qint64 Reads = 0;
};

// Not an item of the lexer model at all.
class TForeignItem : public TCollectionItem {
    Q_OBJECT
public:
    using TCollectionItem::TCollectionItem;
};

} // namespace

// ---- Names ------------------------------------------------------------------------------------

TEST(SyntCollectionNames, NewStylesTakeTheFirstFreeDefaultName)
{
    TStylesCollection styles;
    styles.Add();
    styles.Add();
    styles.Add();
    EXPECT_EQ(Names(styles), (QStringList{"Style 1", "Style 2", "Style 3"}));

    // Deleting the middle style leaves "Style 1" and "Style 3". The rename below then frees "Style
    // 1" too, and "Style 3" keeps its number although it now stands second.
    styles.Delete(1);
    styles.GetItems(0)->SetDisplayName(QStringLiteral("Comment"));
    styles.Add(); // "Style 1" and "Style 2" are free again; 1 comes first
    EXPECT_EQ(Names(styles), (QStringList{"Comment", "Style 3", "Style 1"}));
    styles.Add();
    // With "Style 3" and "Style 1" in use, the lowest free number is 2. The number comes from the
    // gaps in the names, not from the count, which would have given 4 here.
    EXPECT_EQ(Names(styles).last(), "Style 2");
}

// A library with many styles: each new style's default name and each name read from the file is
// checked against the others by a look-up, not by reading every other style's name (which made
// 20,000 styles load in about a minute). Counted, so no machine is too fast to show it.
TEST(SyntCollectionNames, NameChecksDoNotReadTheOtherItems)
{
    // Large enough to tell the two ways of checking apart. Reading all earlier names on every Add
    // would cost 3000 * 2999 / 2, about 4.5 million reads, against the 12,000 allowed below.
    constexpr int count = 3000;
    TSyntCollection items(TCollection::ItemClassOf<TNameReadCountingItem>());
    TNameReadCountingItem::Reads = 0;
    for (int i = 0; i < count; ++i)
        items.Add();
    // Item 0 becomes "Name 2" and item 1 asks for the same name, is refused and keeps its default
    // "Item 2". Items 2 and 3 do the same with "Name 4", so accepted and refused renames are both
    // counted.
    for (int i = 0; i < count; ++i)   // "Name 2", "Name 2", "Name 4", ...: every other one is refused
        items.GetItems(i)->SetDisplayName(QStringLiteral("Name %1").arg(i % 2 == 0 ? i + 2 : i + 1));
    // Item 0 gave up "Item 1" when it was renamed, so this last item has to find that freed name.
    // A look-up that forgot to drop old names would hand out another number.
    items.Add();
    // The bound grows linearly, four reads for each item, and covers the adding and the renaming
    // together. It must be checked before the name checks below, because they raise the counter as
    // well.
    EXPECT_LE(TNameReadCountingItem::Reads, 4 * qint64(count));
    // And the names are still right.
    EXPECT_EQ(items.GetItems(0)->DisplayName(), QStringLiteral("Name 2"));
    EXPECT_EQ(items.GetItems(1)->DisplayName(), QStringLiteral("Item 2"));
    // Index count is the item added after the renames, since the loop above filled 0 to count - 1.
    EXPECT_EQ(items.GetItems(count)->DisplayName(), QStringLiteral("Item 1"));
}

// The base name comes from the ItemBaseName class info of the item class, so a new item kind gets
// its own default names without any code in the collection.
TEST(SyntCollectionNames, ItemClassGivesTheBaseName)
{
    TSyntCollection rules(TCollection::ItemClassOf<TTestRuleItem>());
    auto *first = static_cast<TSyntCollectionItem *>(rules.Add());
    // Constructed straight into the collection, as streams and dialogs may do.
    auto *second = new TTestRuleItem(&rules);
    // Both ways of creating an item draw on the same numbering: the one built with the collection
    // as its constructor argument joins it and gets the next free number.
    EXPECT_EQ(first->DisplayName(), "Test rule 1");
    EXPECT_EQ(second->DisplayName(), "Test rule 2");
    EXPECT_EQ(second->GetItemBaseName(), "Test rule");

    // A style outside any collection has no other names to be numbered against, so its name stays
    // empty, while its base name is still known from its class.
    TSyntaxFormat loose;
    EXPECT_EQ(loose.DisplayName(), "");
    EXPECT_EQ(loose.GetItemBaseName(), "Style");

    TTestRuleItem::LoadedOrder.clear();
    // The move swaps the two items but not their names. Loaded then visits them by their current
    // index, so "Test rule 2" is recorded first.
    rules.Move(1, 0);
    rules.Loaded();
    EXPECT_EQ(TTestRuleItem::LoadedOrder, (QStringList{"Test rule 2", "Test rule 1"}));
    EXPECT_FALSE(first->IsInvalid());
}

// A rename to a name already in use is dropped without an exception, so a caller that needs to
// know has to read the name back.
TEST(SyntCollectionNames, DuplicateRenameIsIgnored)
{
    TStylesCollection styles;
    TSyntaxFormat *s1 = styles.Add();
    styles.Add();
    TSyntaxFormat *s3 = styles.Add();
    int changes = 0;
    styles.OnChange = [&](TSyntCollection *, TSyntCollectionItem *) { ++changes; };

    // The cases run in order on the same style, so each one starts from the name the case before
    // left. That is why the last one, refused because the second style is called "Style 2",
    // expects "Keyword".
    struct Case {
        QString NewName;
        QString Expected;
    } cases[] = {
        {"Style 1", "Style 3"},  // taken by another style: kept
        {"Style 3", "Style 3"},  // its own name is not a clash
        {"style 1", "style 1"},  // names compare exactly
        {"Keyword", "Keyword"},
        {"Style 2", "Keyword"},
    };
    for (const Case &c : cases) {
        s3->SetDisplayName(c.NewName);
        EXPECT_EQ(s3->DisplayName(), c.Expected) << c.NewName.toStdString();
    }
    EXPECT_EQ(s1->DisplayName(), "Style 1");
    // The three reports come from "Style 3", "style 1" and "Keyword". The first of them shows that
    // writing a style's own name again still counts as a change.
    EXPECT_EQ(changes, 3); // the two ignored renames say nothing
}

TEST(SyntCollectionNames, ItemByNameIsExactAndValidItemChecksMembership)
{
    TStylesCollection styles, others;
    TSyntaxFormat *comment = styles.Add();
    comment->SetDisplayName(QStringLiteral("Comment"));
    TSyntaxFormat *foreign = others.Add();

    EXPECT_EQ(styles.ItemByName(QStringLiteral("Comment")), comment);
    EXPECT_EQ(styles.ItemByName(QStringLiteral("comment")), nullptr);
    EXPECT_EQ(styles.ItemByName(QStringLiteral("Style 1")), nullptr);
    EXPECT_TRUE(styles.ValidItem(comment));
    EXPECT_FALSE(styles.ValidItem(foreign));
    EXPECT_FALSE(styles.ValidItem(nullptr));
    others.Delete(0);
    // With its only item deleted, others has a Count of 0, so the conditional yields null instead
    // of reading index 0.
    EXPECT_FALSE(styles.ValidItem(others.Count() ? others.Items(0) : nullptr));
}

TEST(SyntCollection, RefusesItemClassesOutsideTheLexerModel)
{
    // The class is checked in the constructor, before any item exists. FAIL covers the case where
    // nothing is thrown, and the catch then pins the exact message.
    try {
        TSyntCollection bad(TCollection::ItemClassOf<TForeignItem>());
        FAIL() << "a foreign item class was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Allow only TSyntCollectionItem Class");
    }
}

TEST(SyntCollection, OnChangeTellsItemChangesFromStructuralOnes)
{
    TStylesCollection styles;
    // One entry for each report: the item when a single item changed, null when the list itself
    // did.
    std::vector<TSyntCollectionItem *> seen;
    styles.OnChange = [&](TSyntCollection *c, TSyntCollectionItem *item) {
        EXPECT_EQ(c, &styles);
        seen.push_back(item);
    };
    TSyntaxFormat *style = styles.Add();
    style->SetEnabled(false);
    style->SetEnabled(false); // no change, no report
    style->SetBgColor(clRed);
    styles.Move(0, 0);
    // Changes between BeginUpdate and EndUpdate are gathered into one report, so the two Adds give
    // a single null.
    styles.BeginUpdate();
    styles.Add();
    styles.Add();
    styles.EndUpdate();
    styles.Delete(2);
    // In order: the first Add gives null, SetEnabled and SetBgColor give the style, the bracketed
    // Adds give one null and Delete gives the last. The repeated SetEnabled and the move of an
    // item onto its own place add nothing.
    EXPECT_THAT(seen, ElementsAre(nullptr, style, style, nullptr, nullptr));
}

// ---- Style values -----------------------------------------------------------------------------

TEST(SyntaxFormat, NewStyleValues)
{
    TSyntaxFormat style;
    EXPECT_EQ(style.Font()->Name(), "Courier New");
    EXPECT_EQ(style.Font()->Size(), 10);
    EXPECT_EQ(style.BgColor(), clNone);
    EXPECT_EQ(style.VertAlignment(), TSyntaxFormat::vaCenter);
    EXPECT_EQ(style.FormatType(), TSyntaxFormat::ftFontAttr);
    EXPECT_EQ(style.FormatFlags(), TSyntaxFormat::AllFormatFlags);
    // 1023 is ten low bits set, one for each flag. Pinning the number as well as the name makes a
    // flag that is added or dropped show up here.
    EXPECT_EQ(int(style.FormatFlags()), 1023);
    EXPECT_TRUE(style.Enabled());
    EXPECT_FALSE(style.GetHidden());
    EXPECT_FALSE(style.HasBorder());
    EXPECT_EQ(style.ChangeCase(), TSyntaxFormat::ccNone);
}

TEST(SyntaxFormat, HiddenTakesEffectOnlyWithItsFlag)
{
    struct Case {
        bool Stored;
        bool Flag;
        bool Effective;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case &c : cases) {
        TSyntaxFormat style, copy;
        // The stored value and the flag are set separately: GetHidden is true only when both are.
        // With Stored true and Flag false the style keeps its value but reports itself as shown.
        style.SetHidden(c.Stored);
        TFormatFlags flags = TSyntaxFormat::AllFormatFlags;
        flags.setFlag(TSyntaxFormat::ffHidden, c.Flag);
        style.SetFormatFlags(flags);
        EXPECT_EQ(style.GetHidden(), c.Effective) << c.Stored << c.Flag;
        // The copy takes the effective value: it stays hidden only if it was shown hidden.
        copy.Assign(&style);
        // Assign copies the format flags too, so the copy may have ffHidden off. Turning all flags
        // on makes GetHidden reveal what the copy really stored.
        copy.SetFormatFlags(TSyntaxFormat::AllFormatFlags);
        EXPECT_EQ(copy.GetHidden(), c.Effective) << c.Stored << c.Flag;
    }
}

// Sides are addressed by an index from 0 to 3, where 2 is the right side and 3 the bottom one, and
// the named accessors read the same values.
TEST(SyntaxFormat, BorderSidesByIndex)
{
    TSyntaxFormat style;
    int changes = 0;
    style.OnChange = [&](QObject *) { ++changes; };
    style.SetBorderType(2, TSyntaxFormat::blDot);
    style.SetBorderColor(3, clBlue);
    style.SetBorderType(4, TSyntaxFormat::blSolid);
    style.SetBorderType(-1, TSyntaxFormat::blSolid);
    style.SetBorderColor(7, clRed);
    EXPECT_EQ(changes, 2); // writes outside 0..3 are ignored

    EXPECT_EQ(style.BorderTypeRight(), TSyntaxFormat::blDot);
    EXPECT_EQ(style.BorderColorBottom(), clBlue);
    // Reading outside the range is as harmless as writing: it gives blNone for a type and 0 for a
    // colour.
    EXPECT_EQ(style.GetBorderType(4), TSyntaxFormat::blNone);
    EXPECT_EQ(style.GetBorderColor(-1), TColor(0));
    EXPECT_EQ(style.BorderTypeLeft(), TSyntaxFormat::blNone);
    // The dotted right side is the only one with a line type, so clearing it below has to turn
    // HasBorder off even though the bottom side still has its colour.
    EXPECT_TRUE(style.HasBorder());
    style.SetBorderTypeRight(TSyntaxFormat::blNone);
    EXPECT_FALSE(style.HasBorder()); // a colour alone is no border
}

TEST(SyntaxFormat, ChangesReachCollectionFirstThenTheStyle)
{
    TStylesCollection styles;
    TSyntaxFormat *style = styles.Add();
    // Both handlers write to the same list, so it shows their order relative to each other and not
    // just how often each one ran.
    QStringList order;
    styles.OnChange = [&](TSyntCollection *, TSyntCollectionItem *item) { order << (item ? "collection:item" : "collection:all"); };
    style->OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, style);
        order << "style";
    };

    style->SetReadOnly(false);                 // every write notifies, changed or not
    style->SetFormatFlags(style->FormatFlags()); // except an unchanged flag set
    // The font is changed directly, without a setter of the style. The style still hears of it and
    // reports it along the same route as its own changes.
    style->Font()->SetName(QStringLiteral("Arial"));
    EXPECT_EQ(order, (QStringList{"collection:item", "style", "collection:item", "style"}));

    order.clear();
    TSyntaxFormat source;
    source.SetBgColor(clAqua);
    source.Font()->SetStyle(fsBold);
    source.SetBorderType(0, TSyntaxFormat::blWavyLine);
    // Colour, font and border all differ from the target here. Without the reports being held back
    // during the copy, each of them would show up as a pair of its own.
    style->Assign(&source);
    EXPECT_EQ(order, (QStringList{"collection:item", "style"})); // one report for the whole copy
}

TEST(SyntaxFormat, AssignCopiesEverythingButATakenName)
{
    TStylesCollection styles;
    TSyntaxFormat *keyword = styles.Add();
    keyword->SetDisplayName(QStringLiteral("Keyword"));
    // The first style has given up "Style 1" for "Keyword", so the target takes "Style 1" as its
    // default name. That is the name it must keep after the first Assign.
    TSyntaxFormat *target = styles.Add();

    TSyntaxFormat source;
    // The source belongs to no collection, so it can take "Keyword" freely. The clash arises only
    // when Assign brings the name into the target's collection.
    source.SetDisplayName(QStringLiteral("Keyword"));
    source.SetEnabled(false);
    source.SetBgColor(clYellow);
    source.Font()->SetName(QStringLiteral("Arial"));
    source.Font()->SetStyle(fsItalic | fsUnderline);
    source.Font()->SetCharset(RUSSIAN_CHARSET);
    source.SetVertAlignment(TSyntaxFormat::vaBottom);
    source.SetFormatType(TSyntaxFormat::ftCustomFont);
    source.SetReadOnly(true);
    source.SetMultiLineBorder(true);
    source.SetChangeCase(TSyntaxFormat::ccTitle);
    // Each side gets its own type, 1 to 4, and its own colour, 0x10 to 0x40, so a side that is
    // skipped or swapped in the copy can't go unnoticed.
    for (int i = 0; i < 4; ++i) {
        source.SetBorderType(i, TSyntaxFormat::TBorderLineType(i + 1));
        source.SetBorderColor(i, TColor(0x10 * (i + 1)));
    }
    source.SetFormatFlags(TSyntaxFormat::ffBold | TSyntaxFormat::ffFontName);

    target->Assign(&source);
    EXPECT_EQ(target->DisplayName(), "Style 1");
    EXPECT_FALSE(target->Enabled());
    EXPECT_EQ(target->BgColor(), clYellow);
    // The target keeps a font object of its own and takes over only the values, so later changes
    // to the source's font don't reach it.
    EXPECT_NE(target->Font(), source.Font());
    EXPECT_TRUE(target->Font()->SameAs(*source.Font()));
    EXPECT_EQ(target->VertAlignment(), TSyntaxFormat::vaBottom);
    EXPECT_EQ(target->FormatType(), TSyntaxFormat::ftCustomFont);
    EXPECT_TRUE(target->ReadOnly());
    EXPECT_TRUE(target->MultiLineBorder());
    EXPECT_EQ(target->ChangeCase(), TSyntaxFormat::ccTitle);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(target->GetBorderType(i), TSyntaxFormat::TBorderLineType(i + 1));
        EXPECT_EQ(target->GetBorderColor(i), TColor(0x10 * (i + 1)));
    }
    EXPECT_EQ(target->FormatFlags(), TSyntaxFormat::ffBold | TSyntaxFormat::ffFontName);

    // With a free name the name comes along.
    source.SetDisplayName(QStringLiteral("Number"));
    target->Assign(&source);
    EXPECT_EQ(target->DisplayName(), "Number");
}

// ---- ApplyTo ----------------------------------------------------------------------------------

TEST(SyntaxFormatApplyTo, Table)
{
    using F = TSyntaxFormat;
    // The cases go from no effect at all to a full font change. Each format type adds to the one
    // before: background, then text colour, then font attributes, then face and size.
    const TFormatFlags all = F::AllFormatFlags;
    const TFormatFlags attrs = F::ffBold | F::ffItalic | F::ffUnderline | F::ffStrikeOut;
    // Expected is the full canvas log in order, so a case fails on an extra write as well as on a
    // missing one.
    struct Case {
        const char *Name;
        bool Enabled;
        TFormatType Type;
        TFormatFlags Flags;
        bool AllowFontChange;
        QStringList Expected;
    } cases[] = {
        {"disabled", false, F::ftCustomFont, all, true, {}},
        {"background only", true, F::ftBackGround, all, true, {"Brush.Color=clYellow"}},
        {"colours only; bold has no effect", true, F::ftColor, all, true, {"Brush.Color=clYellow", "Font.Color=clRed"}},
        {"attributes: bold set, italic cleared", true, F::ftFontAttr, all, true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold]"}},
        {"attributes without italic flag keep canvas italic", true, F::ftFontAttr, TFormatFlags(F::ffBold), true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold,fsItalic]"}},
        {"no attribute flags: canvas style untouched", true, F::ftFontAttr, TFormatFlags(F::ffFontName), true,
         {"Brush.Color=clYellow", "Font.Color=clRed"}},
        {"font attributes never change the face", true, F::ftFontAttr, all, true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold]"}},
        {"custom font, allowed", true, F::ftCustomFont, all, true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold]", "Font.Name=Consolas", "Font.Height=-20"}},
        {"custom font, not allowed", true, F::ftCustomFont, all, false,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold]"}},
        {"custom font, name flag only", true, F::ftCustomFont, TFormatFlags(F::ffFontName), true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Name=Consolas"}},
        {"custom font, size flag only", true, F::ftCustomFont, attrs | F::ffFontSize, true,
         {"Brush.Color=clYellow", "Font.Color=clRed", "Font.Style=[fsBold]", "Font.Height=-20"}},
        {"custom font, charset flag only: charset is not drawn", true, F::ftCustomFont,
         TFormatFlags(F::ffFontCharset), true, {"Brush.Color=clYellow", "Font.Color=clRed"}},
    };
    for (const Case &c : cases) {
        TSyntaxFormat style;
        style.SetEnabled(c.Enabled);
        style.SetFormatType(c.Type);
        style.SetFormatFlags(c.Flags);
        style.SetBgColor(clYellow);
        style.Font()->SetColor(clRed);
        style.Font()->SetStyle(fsBold);
        style.Font()->SetName(QStringLiteral("Consolas"));
        style.Font()->SetHeight(-20);
        // Set so that the last case has a charset it could apply. The expected log shows that it
        // has no effect on the canvas.
        style.Font()->SetCharset(GREEK_CHARSET);

        // The canvas starts with a value different from the style's for every logged property, so
        // each one applied leaves an entry. It starts italic and the style is bold: with all flags
        // the result is [fsBold], with ffBold alone italic is left as it was and the result is
        // [fsBold,fsItalic].
        TRecordingCanvas canvas;
        canvas.Font().SetName(QStringLiteral("Arial"));
        canvas.Font().SetHeight(-16);
        canvas.Font().SetColor(clBlack);
        canvas.Font().SetStyle(fsItalic);
        canvas.Brush().SetColor(clWhite);
        canvas.ClearLog();

        style.ApplyTo(canvas, c.AllowFontChange);
        EXPECT_EQ(canvas.Log(), c.Expected) << c.Name;
    }
}

// clNone works as "not set" for the text colour as well as for the background. Both font styles
// are empty, so the attributes give no entry either and the log has to stay empty.
TEST(SyntaxFormatApplyTo, NoColourMeansLeaveTheCanvasColour)
{
    TSyntaxFormat style; // BgColor clNone
    style.Font()->SetColor(clNone);
    style.Font()->SetStyle({});
    TRecordingCanvas canvas;
    canvas.Font().SetStyle({});
    canvas.ClearLog();
    style.ApplyTo(canvas, true);
    EXPECT_THAT(canvas.Log(), IsEmpty());
}

// ---- Borders ----------------------------------------------------------------------------------

TEST(BorderLine, WidthOfEachType)
{
    using F = TSyntaxFormat;
    // Type is an int so that a case can carry the extra 0x80 bit. For example 0x80 | blSolid3 is
    // masked back to blSolid3 and gives 3. A double line also takes 3 pixels: two lines and the
    // gap between them.
    struct Case {
        int Type;
        int Width;
    } cases[] = {
        {F::blNone, 0}, {F::blSolid, 1}, {F::blDash, 1}, {F::blDot, 1}, {F::blDashDot, 1}, {F::blDashDotDot, 1},
        {F::blSolid2, 2}, {F::blSolid3, 3}, {F::blWavyLine, 2}, {F::blDouble, 3},
        {0x80 | F::blSolid3, 3}, // only the low seven bits count
        {0x80 | F::blNone, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BorderLineWidth(TBorderLineType(c.Type)), c.Width) << c.Type;
}

// The double line is drawn one pixel to either side of the given line, so y = 10 gives rows 9 and
// 11. A wavy line from x = 0 to 5 has points at 2 and 4, as a third at 6 would pass the end. A
// slanted wavy line, as in the last case, becomes one straight line.
TEST(BorderLine, DrawnSides)
{
    using F = TSyntaxFormat;
    struct Case {
        TBorderLineType Type;
        QPoint P1, P2;
        QStringList Expected;
    } cases[] = {
        {F::blNone, {0, 10}, {20, 10}, {}},
        {F::blSolid, {0, 10}, {20, 10}, {"MoveTo(0,10)", "LineTo(20,10)"}},
        {F::blDashDot, {0, 10}, {20, 10}, {"Pen.Style=psDashDot", "MoveTo(0,10)", "LineTo(20,10)"}},
        {F::blSolid3, {5, 0}, {5, 9}, {"Pen.Width=3", "MoveTo(5,0)", "LineTo(5,9)"}},
        {F::blDouble, {0, 10}, {20, 10}, {"MoveTo(0,9)", "LineTo(20,9)", "MoveTo(0,11)", "LineTo(20,11)"}},
        {F::blDouble, {5, 0}, {5, 9}, {"MoveTo(4,0)", "LineTo(4,9)", "MoveTo(6,0)", "LineTo(6,9)"}},
        // The wave rises two pixels on every other step and stops two pixels before the end.
        {F::blWavyLine, {0, 10}, {5, 10}, {"MoveTo(0,10)", "LineTo(2,8)", "LineTo(4,10)"}},
        {F::blWavyLine, {0, 10}, {1, 10}, {"MoveTo(0,10)"}},
        // Vertically it swings one pixel right and left.
        {F::blWavyLine, {5, 0}, {5, 6}, {"MoveTo(5,0)", "LineTo(6,2)", "LineTo(4,4)", "LineTo(6,6)"}},
        {F::blWavyLine, {0, 0}, {8, 6}, {"MoveTo(0,0)", "LineTo(8,6)"}},
    };
    for (const Case &c : cases) {
        TRecordingCanvas canvas;
        // A new canvas has a pen that already suits a thin solid line, which is why the blSolid
        // case expects no pen entries.
        canvas.ClearLog();
        DrawBorderLine(canvas, c.Type, c.P1, c.P2);
        EXPECT_EQ(canvas.Log(), c.Expected) << int(c.Type) << " " << c.P1.x() << "," << c.P1.y();
    }
}

// The pen may still hold the width and style of a border drawn before. A thin solid line has to
// set both back, or it would come out three pixels wide and dotted.
TEST(BorderLine, PenWidthIsResetForThinLines)
{
    TRecordingCanvas canvas;
    canvas.Pen().SetWidth(3);
    canvas.Pen().SetStyle(psDot);
    canvas.ClearLog();
    DrawBorderLine(canvas, TSyntaxFormat::blSolid, {0, 0}, {4, 0});
    EXPECT_EQ(canvas.Log(), (QStringList{"Pen.Width=1", "Pen.Style=psSolid", "MoveTo(0,0)", "LineTo(4,0)"}));
}

// ---- SyncByName -------------------------------------------------------------------------------

TEST(StylesCollection, SyncByNameTakesValuesOfExactNames)
{
    TStylesCollection lexer, user;
    for (const char *name : {"Comment", "String", "Number"})
        lexer.Add()->SetDisplayName(QLatin1String(name));
    // Gives each user style its own font colour, so the checks below can tell which user style a
    // value came from.
    auto addUser = [&](const char *name, TColor colour) {
        TSyntaxFormat *s = user.Add();
        s->SetDisplayName(QLatin1String(name));
        s->Font()->SetColor(colour);
    };
    addUser("comment", clGreen); // another case: no match
    addUser("String", clRed);
    addUser("Number", clBlue);
    addUser("Extra", clAqua);

    // The result is the number of styles that found a partner, here "String" and "Number". "Extra"
    // has none in the lexer's collection and isn't added to it.
    EXPECT_EQ(lexer.SyncByName(&user), 2);
    // "Comment" keeps the default text colour, since "comment" differs from it in case.
    EXPECT_EQ(lexer.GetItems(0)->Font()->Color(), clWindowText);
    EXPECT_EQ(lexer.GetItems(1)->Font()->Color(), clRed);
    EXPECT_EQ(lexer.GetItems(2)->Font()->Color(), clBlue);
    EXPECT_EQ(Names(lexer), (QStringList{"Comment", "String", "Number"}));

    TStylesCollection unrelated;
    unrelated.Add()->SetBgColor(clRed); // "Style 1"
    EXPECT_EQ(lexer.SyncByName(&unrelated), 0);
    EXPECT_EQ(lexer.SyncByName(nullptr), 0);
    // Neither of the two calls that returned 0 touched the styles: the red background of "Style 1"
    // went nowhere.
    EXPECT_EQ(lexer.GetItems(0)->BgColor(), clNone);
}

// ---- Style entries ----------------------------------------------------------------------------

TEST(StyleEntries, AddAndIndex)
{
    TSyntaxFormat style;
    TStyleEntries entries;
    // The range is given as start and end with the end left out, so 3 to 9 has a size of 6. The
    // second entry shows that a null style is accepted and that the priority is 0 when it isn't
    // given.
    AddStyleEntry(entries, &style, 3, 9, 1);
    AddStyleEntry(entries, nullptr, 9, 12);
    ASSERT_EQ(entries.GetCount(), 2);
    EXPECT_EQ(entries.GetItems(0)->Style, &style);
    EXPECT_EQ(entries.GetItems(0)->GetSize(), 6);
    EXPECT_EQ(entries.GetItems(0)->Priority, 1);
    EXPECT_EQ(entries.GetItems(1)->Priority, 0);
    EXPECT_THROW(entries.GetItems(2), EListError);
    EXPECT_THROW(entries.GetItems(-1), EListError);
    // The entry that started at 9 moves down to index 0, so indexes held by a caller are out of
    // date after a Delete.
    entries.Delete(0);
    EXPECT_EQ(entries.GetItems(0)->StartPos, 9);
}

// ---- The user styles file ---------------------------------------------------------------------

namespace {

// The set the golden file was written from: a plain style, one with every value changed, a
// colour-only style with the four attribute flags, a disabled one and one with a non-ASCII name.
void FillGoldenStyles(TSyntStyles &set)
{
    // The order of the styles and all their values are part of the golden file. Any change here
    // needs the same change in styles.vxs, and the load test also relies on the indexes 1, 2 and
    // 3.
    TStylesCollection *styles = set.Styles();
    TSyntaxFormat *plain = styles->Add();
    plain->SetDisplayName(QStringLiteral("Default"));

    TSyntaxFormat *full = styles->Add();
    full->SetDisplayName(QStringLiteral("Marked block"));
    full->Font()->SetName(QStringLiteral("Consolas"));
    full->Font()->SetHeight(-15);
    full->Font()->SetColor(clHighlightText);
    full->Font()->SetStyle(fsBold | fsUnderline);
    full->Font()->SetCharset(RUSSIAN_CHARSET);
    full->SetBgColor(clHighlight);
    full->SetVertAlignment(TSyntaxFormat::vaTop);
    full->SetFormatType(TSyntaxFormat::ftCustomFont);
    full->SetHidden(true);
    full->SetBorderType(0, TSyntaxFormat::blSolid2);
    full->SetBorderType(3, TSyntaxFormat::blWavyLine);
    full->SetBorderColor(3, clRed);
    // Side 1 gets a colour but no line type, so the file must keep a border colour even where no
    // border is drawn.
    full->SetBorderColor(1, TColor(0x123456));
    full->SetMultiLineBorder(true);
    full->SetReadOnly(true);
    full->SetChangeCase(TSyntaxFormat::ccUpper);

    TSyntaxFormat *colour = styles->Add();
    colour->SetDisplayName(QStringLiteral("Keyword"));
    colour->SetFormatType(TSyntaxFormat::ftColor);
    colour->Font()->SetColor(clNavy);
    colour->SetFormatFlags(TSyntaxFormat::ffBold | TSyntaxFormat::ffItalic | TSyntaxFormat::ffUnderline
                           | TSyntaxFormat::ffStrikeOut);

    TSyntaxFormat *off = styles->Add();
    off->SetDisplayName(QStringLiteral("Unused"));
    off->SetEnabled(false);

    TSyntaxFormat *accented = styles->Add();
    accented->SetDisplayName(QStringLiteral("Cha\u00EEne \u00E9chapp\u00E9e"));
    accented->SetBgColor(clCream);
}

// Comparing the written text of two sets covers every value that goes into the file at once, the
// component's name included.
QByteArray TextOf(const TSyntStyles &set)
{
    return platform::WriteComponentText(&set);
}

} // namespace

TEST(SyntStylesFile, WrittenFileMatchesTheGoldenFileAndLoadsBackEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSyntStyles written;
    // The name is written into the file, so it has to match the one in the golden file for the
    // bytes to be equal.
    written.SetName(QStringLiteral("SyntStyles1"));
    FillGoldenStyles(written);
    const QString path = dir.filePath(QStringLiteral("Pendrel.vxs"));
    written.SaveToFile(path);
    EXPECT_EQ(written.FileName(), path);

    // The raw bytes are compared, so line ends and the encoding of the accented name are checked
    // along with the values.
    const QByteArray bytes = platform::ReadWholeFile(path);
    const QByteArray golden = platform::ReadWholeFile(DataFile("styles.vxs"));
    EXPECT_EQ(bytes, golden) << bytes.toStdString();

    TSyntStyles loaded;
    loaded.Styles()->Add()->SetDisplayName(QStringLiteral("Replaced")); // a load replaces the items
    loaded.LoadFromFile(DataFile("styles.vxs"));
    EXPECT_EQ(loaded.Name(), ""); // the file's object name is not taken
    ASSERT_EQ(loaded.Styles()->Count(), 5);
    EXPECT_EQ(Names(*loaded.Styles()), Names(*written.Styles()));
    // Loading left the name empty, and the text contains it. Without the same name on both sides
    // the comparison below would fail on that alone.
    loaded.SetName(QStringLiteral("SyntStyles1"));
    EXPECT_EQ(TextOf(loaded), TextOf(written));

    const TSyntaxFormat *full = loaded.Styles()->GetItems(1);
    EXPECT_EQ(full->Font()->Charset(), RUSSIAN_CHARSET); // kept for the file
    EXPECT_EQ(full->Font()->Style(), fsBold | fsUnderline);
    EXPECT_TRUE(full->GetHidden());
    EXPECT_EQ(full->GetBorderColor(1), TColor(0x123456));
    EXPECT_EQ(full->GetBorderType(3), TSyntaxFormat::blWavyLine);
    EXPECT_FALSE(loaded.Styles()->GetItems(3)->Enabled());
    EXPECT_EQ(loaded.Styles()->GetItems(2)->FormatFlags(),
              TSyntaxFormat::ffBold | TSyntaxFormat::ffItalic | TSyntaxFormat::ffUnderline | TSyntaxFormat::ffStrikeOut);
}

TEST(SyntStylesFile, ReadErrorsAskYesNoAll)
{
    // Three properties here are unknown to a style: one in item A and two in item B. Each is a
    // separate read error, so answering Yes throughout takes three questions.
    const QByteArray text = "object SyntStyles1: TSyntStyles\n"
                            "  Styles = <\n"
                            "    item\n"
                            "      DisplayName = 'A'\n"
                            "      Bogus = 1\n"
                            "      BgColor = clRed\n"
                            "    end\n"
                            "    item\n"
                            "      DisplayName = 'B'\n"
                            "      Bogus = 2\n"
                            "      Unknown = 3\n"
                            "    end>\n"
                            "end\n";
    // Yes skips the one error and goes on, All skips it and those after it, and No ends the load
    // with EReadError. In the last case the No comes at the second question, so the third error is
    // never reached.
    struct Case {
        std::vector<TModalResult> Answers;
        bool Throws;
        int Questions;
    } cases[] = {
        {{mrYes, mrYes, mrYes}, false, 3},
        {{mrAll}, false, 1}, // All silences the rest of this load
        {{mrYes, mrNo}, true, 2},
    };
    for (const Case &c : cases) {
        TScriptedPrompts prompts;
        for (TModalResult r : c.Answers)
            prompts << r;
        // The scripted answers replace the real prompts for as long as the guard lives, so each
        // case has its own answers and its own records.
        platform::TPromptsGuard guard(prompts);
        TSyntStyles set;
        if (c.Throws) {
            EXPECT_THROW(set.LoadFromText(text), platform::EReadError);
        } else {
            set.LoadFromText(text);
            ASSERT_EQ(set.Styles()->Count(), 2);
            EXPECT_EQ(set.Styles()->GetItems(0)->BgColor(), clRed); // reading went on past the error
        }
        // The loading state has to be cleared on both ways out, also when the load was broken off
        // by an exception.
        EXPECT_FALSE(set.Loading());
        EXPECT_FALSE(TLoadableComponent::AnyLoading());
        ASSERT_EQ(int(prompts.Records().size()), c.Questions);
        EXPECT_TRUE(prompts.Messages().first().endsWith("\nIgnore this error?"));
    }
    // A second load asks again after All.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrAll), TScriptedAnswer::Button(mrAll)};
    platform::TPromptsGuard guard(prompts);
    TSyntStyles set;
    set.LoadFromText(text);
    set.LoadFromText(text);
    // One question for each load: All holds until the end of the load in which it was given and
    // isn't remembered by the set.
    EXPECT_EQ(prompts.Records().size(), 2u);
}

TEST(SyntStylesFile, SetStylesCopies)
{
    TSyntStyles a, b;
    FillGoldenStyles(a);
    b.SetStyles(a.Styles());
    EXPECT_NE(b.Styles(), a.Styles());
    EXPECT_EQ(Names(*b.Styles()), Names(*a.Styles()));
    // Changed after the copy was made. The first style had no background colour, so b still
    // reports clNone if the two sets share nothing.
    a.Styles()->GetItems(0)->SetBgColor(clRed);
    EXPECT_EQ(b.Styles()->GetItems(0)->BgColor(), clNone);
}

TEST(SyntStyles, CustomizeRunsTheDialogOnACopyAndTakesItBackOnOk)
{
    TSyntStyles styles;
    styles.Styles()->Add()->SetDisplayName(QStringLiteral("Warm"));
    // With no hook assigned Customize returns false and leaves the styles alone.
    EXPECT_FALSE(styles.Customize(true)); // no dialog
    // The hook reads this by reference, so the same dialog can first be cancelled and then
    // confirmed.
    bool answer = false;
    QList<bool> panels;
    // The hook changes its copy before it returns, whatever the answer is, so only the return
    // value decides whether the edits reach the real set.
    LexerDialogHooks().CustomizeStyleSet = [&](TSyntStyles &Copy, bool ShowListPanels) {
        EXPECT_NE(&Copy, &styles);
        panels << ShowListPanels;
        Copy.Styles()->GetItems(0)->SetBgColor(clAqua);
        Copy.Styles()->Add();
        return answer;
    };
    EXPECT_FALSE(styles.Customize(false));
    EXPECT_EQ(styles.Styles()->Count(), 1);
    EXPECT_EQ(styles.Styles()->GetItems(0)->BgColor(), clNone);
    answer = true;
    EXPECT_TRUE(styles.Customize(true));
    // The hooks are shared by the whole program and this one refers to local variables, so it must
    // be cleared before the test ends.
    LexerDialogHooks().CustomizeStyleSet = nullptr;
    // One style plus the one added in the confirmed run. If the cancelled run had left its style
    // behind, there would be three.
    EXPECT_EQ(styles.Styles()->Count(), 2);
    EXPECT_EQ(styles.Styles()->GetItems(0)->BgColor(), clAqua);
    EXPECT_EQ(panels, (QList<bool>{false, true}));
}

#include "vxSyntAnalStyles_test.moc"
