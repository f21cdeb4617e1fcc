// The collapsed-range model on its own: how ranges follow edits, the bulk operations, copies, and
// the fold marks drawn on the gutter strip.

#include "vxCollapsedRanges.h"
#include "vxFoldMarks.h"

#include "RecordingCanvas.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QString Describe(const TCollapsedRanges &Ranges)
{
    QStringList parts;
    for (int i = 0; i < Ranges.Count(); ++i) {
        const TCollapsedRange *r = Ranges.Items(i);
        parts << QStringLiteral("%1:%2-%3x%4").arg(r->Line).arg(r->StartPos).arg(r->EndPos).arg(r->LineCount);
    }
    return parts.join(u' ');
}

QString Hidden(const TCollapsedRanges &Ranges)
{
    QStringList parts;
    for (int i = 0; i < Ranges.HiddenLines().GetCount(); ++i)
        parts << QStringLiteral("%1-%2").arg(Ranges.HiddenLines().GetItems(i)->StartPos).arg(Ranges.HiddenLines().GetItems(i)->EndPos);
    return parts.join(u' ');
}

// One range heading line 5, from offset 100 to 200, hiding lines 6 to 9.
TEST(CollapsedRanges, TextChangedTable)
{
    // The result is true when line numbers shift or a range opens, and false when only offsets
    // move. A negative Count deletes forward from Pos: 90 with -10 removes 90 to 99 and just
    // shifts the range, while 95 with -10 removes 95 to 104, takes in StartPos and opens it.
    const struct {
        const char *Case;
        int Pos, Count, LineChange;
        bool Result;
        const char *After;
    } rows[] = {
        {"edit after the range", 201, 5, 1, true, "5:100-200x5"},
        {"insertion at StartPos moves it", 100, 3, 0, false, "5:103-203x5"},
        {"insertion of lines before it", 50, 4, 2, true, "7:104-204x5"},
        {"deletion wholly before it", 40, -10, -1, true, "4:90-190x5"},
        {"deletion ending at StartPos", 90, -10, 0, false, "5:90-190x5"},
        {"deletion covering StartPos opens it", 95, -10, 0, true, ""},
        {"insertion at EndPos opens it", 200, 1, 0, true, ""},
        {"insertion inside opens it", 150, 1, 0, true, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        TCollapsedRanges ranges;
        ranges.Add(std::make_unique<TCollapsedRange>(5, 100, 200, 5));
        EXPECT_EQ(ranges.TextChanged(row.Pos, row.Count, row.LineChange), row.Result);
        EXPECT_EQ(Describe(ranges), QString::fromUtf8(row.After));
        if (ranges.Count()) {
            // A range that was moved is no longer marked valid; one lying wholly before the edit
            // stays so.
            EXPECT_EQ(ranges.Items(0)->Valid, row.Pos > 200);
        }
        TCollapsedRanges rebuilt;
        rebuilt.Assign(&ranges);
        // The hidden lines kept up through the edit must equal those of a fresh copy.
        EXPECT_EQ(Hidden(ranges), Hidden(rebuilt));
    }
}

TEST(CollapsedRanges, OrderSiblingsAndBulkOperations)
{
    TCollapsedRanges ranges;
    ranges.Add(std::make_unique<TCollapsedRange>(10, 300, 400, 3));
    ranges.Add(std::make_unique<TCollapsedRange>(2, 20, 90, 4));
    ranges.Add(std::make_unique<TCollapsedRange>(2, 20, 50, 2)); // after the other one of line 2
    ranges.Add(std::make_unique<TCollapsedRange>(5, 100, 150, 2));
    EXPECT_EQ(Describe(ranges), "2:20-90x4 2:20-50x2 5:100-150x2 10:300-400x3");
    // Touching spans merge: 3-6 and 6-7.
    EXPECT_EQ(Hidden(ranges), "3-7 11-13");
    EXPECT_EQ(ranges.IndexOfLine(2), 0);
    EXPECT_EQ(ranges.ByLine(5)->StartPos, 100);
    EXPECT_EQ(ranges.ByLine(4), nullptr);
    EXPECT_EQ(ranges.NextVisibleLine(3), 7);
    EXPECT_EQ(ranges.PrevVisibleLine(6), 2);
    EXPECT_EQ(ranges.NextVisibleLine(12), 13);
    EXPECT_EQ(ranges.PrevVisibleLine(8), 8);

    EXPECT_EQ(ranges.DeleteWhere([](const TCollapsedRange &R) { return R.Line == 2; }), 2);
    EXPECT_EQ(Describe(ranges), "5:100-150x2 10:300-400x3");
    EXPECT_EQ(Hidden(ranges), "6-7 11-13");

    std::vector<std::unique_ptr<TCollapsedRange>> more;
    more.push_back(std::make_unique<TCollapsedRange>(12, 350, 360, 2));
    more.push_back(std::make_unique<TCollapsedRange>(0, 0, 10, 2));
    ranges.AddAll(std::move(more));
    EXPECT_EQ(Describe(ranges), "0:0-10x2 5:100-150x2 10:300-400x3 12:350-360x2");
    EXPECT_EQ(Hidden(ranges), "1-2 6-7 11-14");

    // Writing Line directly does not move the range in the list, so Resort has to follow.
    ranges.Items(0)->Line = 20;
    ranges.Resort();
    EXPECT_EQ(Describe(ranges), "5:100-150x2 10:300-400x3 12:350-360x2 20:0-10x2");
    ranges.Delete(0);
    EXPECT_EQ(Hidden(ranges), "11-14 21-22");
}

TEST(FoldMarks, CollapseLineAndExpandButton)
{
    // The strip runs from y 32 to 48 and the button's centre is at y 40, which explains the line
    // ends below.
    const QRect line(0, 32, 20, 16);
    const QRect button(6, 36, 8, 8); // centre x 10
    TFoldMarkSettings settings;
    // Prev decides where the line of a fold start begins: at the top of the strip when the fold
    // above continues (-2), at the button's centre after open text (-3).
    const struct {
        const char *Case;
        int State, Prev;
        QStringList Drawing;
    } rows[] = {
        {"none", -3, 0, {}},
        {"start after open text", 0, -3, {"MoveTo(10,40)", "LineTo(10,48)", "TextOut(6,36,'-')"}},
        {"start after a fold", 0, -2, {"MoveTo(10,32)", "LineTo(10,48)", "TextOut(6,36,'-')"}},
        {"collapsed", 1, -3, {"MoveTo(10,40)", "LineTo(10,48)", "TextOut(6,36,'+')"}},
        {"inside", -2, 0, {"MoveTo(10,32)", "LineTo(10,48)"}},
        {"end with its tick", -1, -2, {"MoveTo(10,32)", "LineTo(10,48)", "MoveTo(10,47)", "LineTo(14,47)"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        // A new canvas for each row keeps its log free of earlier drawing.
        TRecordingCanvas canvas;
        DrawGutterFoldMarks(canvas, line, button, row.State, row.Prev, settings);
        EXPECT_EQ(canvas.Drawing(), row.Drawing);
    }
    // Without the collapse line only the button; with a picture its half for the state.
    settings.ShowCollapseLine = false;
    // Two 8 by 8 halves side by side, of which one is drawn at the button's place instead of the
    // text sign.
    settings.ExpandButtons = QImage(16, 8, QImage::Format_ARGB32);
    settings.ExpandButtons.fill(Qt::white);
    TRecordingCanvas canvas;
    DrawGutterFoldMarks(canvas, line, button, 1, -3, settings);
    EXPECT_EQ(canvas.Drawing(), QStringList{QStringLiteral("Draw(6,36,8,8)")});
}

} // namespace
