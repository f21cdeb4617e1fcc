// Grapheme clusters: where they start and end, and the control laying out, hit-testing, moving
// over and deleting a cluster whole as DejaVu Sans Mono draws it.

#include "PaintTestSupport.h"

#include "vxCommands.h"
#include "vxGraphemes.h"

#include "vxMemoStrings.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// A family: man, woman and girl joined by zero-width joiners, eight UTF-16 units.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
// "e" with a combining acute accent.
const QString kAcute = QString::fromUtf8("e\xCC\x81");
// One emoji outside the basic plane: a surrogate pair.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");
// A flag: two regional indicators.
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");

TEST(Graphemes, BoundariesOfClusters)
{
    const struct {
        const char *Case;
        QString Text;
        QList<int> Boundaries; // every boundary inside the text, its ends included
    } rows[] = {
        {"ascii", QStringLiteral("ab c"), {0, 1, 2, 3, 4}},
        {"joined family", QStringLiteral("a") + kFamily + QStringLiteral("b"), {0, 1, 9, 10}},
        {"combining accent", kAcute + kAcute, {0, 2, 4}},
        {"surrogate pair", QStringLiteral("x") + kSmile + kSmile, {0, 1, 3, 5}},
        {"flag", kFlag + QStringLiteral("!"), {0, 4, 5}},
        {"CR LF", QStringLiteral("a\r\nb"), {0, 1, 3, 4}},
        {"accent on a tab stands apart", QStringLiteral("\t\u0301"), {0, 1, 2}},
        {"lone high surrogate", QString(QChar(0xD83D)) + QStringLiteral("a"), {0, 1, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        const QStringView text(row.Text);
        QList<int> found;
        for (int i = 0; i <= text.size(); ++i)
            if (graphemes::IsBoundary(text, i))
                found << i;
        EXPECT_EQ(found, row.Boundaries);
        for (qsizetype k = 0; k + 1 < row.Boundaries.size(); ++k) {
            const int start = row.Boundaries[k];
            const int end = row.Boundaries[k + 1];
            EXPECT_EQ(graphemes::ClusterEnd(text, start), end);
            EXPECT_EQ(graphemes::ClusterStart(text, end), start);
            for (int inside = start + 1; inside < end; ++inside) {
                EXPECT_EQ(graphemes::BoundaryAtOrAfter(text, inside), end);
                EXPECT_EQ(graphemes::BoundaryAtOrBefore(text, inside), start);
                EXPECT_EQ(graphemes::SafeEnd(text, 0, inside), start > 0 ? start : end);
            }
        }
    }
}

class GraphemesInTheControl : public memotest::WithApp, public ::testing::TestWithParam<TMonoFontMode> {
protected:
    TSyntaxMemo Memo;
    GraphemesInTheControl()
    {
        Memo.resize(700, 300);
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(10);
        Memo.SetMonoFontMode(GetParam());
        Memo.SetOptions(Memo.Options() & ~soKeepCaretInText);
        Memo.setFocusPolicy(Qt::NoFocus);
        Memo.show();
    }
    int X(int Column) { return Memo.CaretPosToPixel(QPoint(Column, 0)).x(); }
};

// The text after a cluster is drawn where the layout puts it, and the cluster is as wide as the
// font draws it.
TEST_P(GraphemesInTheControl, TextAfterAClusterIsWhereTheLayoutPutsIt)
{
    const struct {
        const char *Case;
        QString Cluster;
    } rows[] = {{"joined family", kFamily}, {"combining accent", kAcute}, {"surrogate pair", kSmile}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        const int n = int(row.Cluster.size());
        Memo.SetText(QStringLiteral("ab") + row.Cluster + QStringLiteral("MMMM"));
        const QImage picture = painttest::Picture(Memo);
        const QColor ink = Qt::black;
        // Each M after the cluster has ink in its own cell; the cell after the last has none.
        for (int k = 0; k < 4; ++k) {
            const QRect cell = painttest::Cells(Memo, 0, 2 + n + k, 3 + n + k);
            EXPECT_GT(painttest::CountIn(picture, cell, ink, 96), 3) << "M " << k << " at " << cell.x();
        }
        const QRect after = painttest::Cells(Memo, 0, 6 + n, 6 + n).adjusted(2, 0, 40, 0);
        EXPECT_EQ(painttest::CountIn(picture, after, ink, 96), 0);
        if (row.Cluster != kSmile) {
            const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
            EXPECT_NEAR(X(2 + n) - X(2), metrics.horizontalAdvance(row.Cluster), 1) << "as the font draws it";
        }
        if (HasFailure())
            picture.save(QStringLiteral("Graphemes-%1-%2.png").arg(int(GetParam())).arg(n));
    }
}

// Clicks, caret moves and deletions never stop inside a cluster.
TEST_P(GraphemesInTheControl, CaretAndDeletionsTakeAClusterWhole)
{
    const QString text = QStringLiteral("a") + kFamily + kAcute + kSmile + QStringLiteral("z");
    const QList<int> stops = {0, 1, 9, 11, 13, 14};
    Memo.SetText(text);
    // Right walks the clusters, Left walks them back.
    Memo.SetCaretPos(QPoint(0, 0));
    for (qsizetype k = 1; k < stops.size(); ++k) {
        Memo.ExecuteCommand(cmdRight);
        EXPECT_EQ(Memo.CaretPos().x(), stops[k]);
    }
    for (qsizetype k = stops.size() - 2; k >= 0; --k) {
        Memo.ExecuteCommand(cmdLeft);
        EXPECT_EQ(Memo.CaretPos().x(), stops[k]);
    }
    // A click anywhere lands on a cluster's edge.
    for (int x = X(0); x < X(14) + 4; ++x) {
        const int column = Memo.PixelToCaretPos(x, Memo.CaretPosToPixel(QPoint(0, 0)).y() + 2).x();
        EXPECT_TRUE(stops.contains(column)) << "x " << x << " gives " << column;
    }
    // A position placed inside a cluster goes to its edge, never between a surrogate pair's halves.
    Memo.SetCaretPos(QPoint(4, 0));
    EXPECT_TRUE(stops.contains(Memo.CaretPos().x())) << Memo.CaretPos().x();
    // Delete and Backspace take a cluster each.
    const struct {
        const char *Case;
        int Caret;
        int Command;
        QString Left;
    } rows[] = {
        {"Delete before the family", 1, 332, QStringLiteral("a") + kAcute + kSmile + QStringLiteral("z")},
        {"Backspace after the family", 9, 331, QStringLiteral("a") + kAcute + kSmile + QStringLiteral("z")},
        {"Backspace after the accent", 11, 331, QStringLiteral("a") + kFamily + kSmile + QStringLiteral("z")},
        {"Delete before the pair", 11, 332, QStringLiteral("a") + kFamily + kAcute + QStringLiteral("z")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Case);
        Memo.SetText(text);
        Memo.SetCaretPos(QPoint(row.Caret, 0));
        Memo.ExecuteCommand(row.Command);
        EXPECT_EQ(Memo.GetLines()->GetTextStr(), row.Left);
        Memo.Undo();
        EXPECT_EQ(Memo.GetLines()->GetTextStr(), text);
    }
}

INSTANTIATE_TEST_SUITE_P(FontModes, GraphemesInTheControl, ::testing::Values(mfFixed, mfVariable));

} // namespace
