// The code lists of the tool box: blocks painted by the PHP styler with their pictures, and drags
// taken only from the list itself.
#include "ShellTestSupport.h"

#include "AdvPHPMemoStyler.h"
#include "CodeBlockDelegate.h"
#include "CodeLists.h"

#include "ImageList.h"

#include <QDragEnterEvent>
#include <cmath>
#include <QFontDatabase>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>

using namespace shelltest;

namespace {

// Finds the list by object name at any depth below the main window. The result is null if there is
// no such list, so tests assert it before use.
QListWidget *List(const Shell &shell, const char *Name)
{
    return shell.Main->findChild<QListWidget *>(QLatin1String(Name));
}

// Brings the tab page that holds Widget to the front, so that the list is visible and laid out
// before it is painted or sent events. If no page holds it, the current page stays.
void ShowPageOf(Shell &shell, QWidget *Widget)
{
    QTabWidget *pager = shell.Main->AdvOfficePager1;
    for (int i = 0; i < pager->count(); ++i)
        if (pager->widget(i)->isAncestorOf(Widget))
            pager->setCurrentIndex(i);
}

// Whether Pixel is Colour laid on white with a coverage of at least 60 % (the cores of
// antialiased glyphs; thin italic strokes have few pixels of the full colour).
bool InkOf(QRgb Pixel, QColor Colour)
{
    // Coverage is read from the channel where Colour is furthest from white, as it changes most.
    // For green (0, 128, 0) that is red: pixel (51, 153, 51) gives 204 / 255 = 0.8, and green
    // should then be 255 - 0.8 * 127 = 153.4, which fits. Colour must not be white, or the divisor
    // is zero.
    const int channels[3] = {qRed(Pixel), qGreen(Pixel), qBlue(Pixel)};
    const int colour[3] = {Colour.red(), Colour.green(), Colour.blue()};
    int widest = 0;
    for (int i = 1; i < 3; ++i)
        if (255 - colour[i] > 255 - colour[widest])
            widest = i;
    const double coverage = double(255 - channels[widest]) / (255 - colour[widest]);
    if (coverage < 0.6)
        return false;
    // Each channel must agree with the same coverage to within 12. This keeps similar colours
    // apart: pure blue tested as navy has coverage 1, but its blue channel is 255 where 128 is
    // expected.
    for (int i = 0; i < 3; ++i)
        if (std::abs(channels[i] - (255 - coverage * (255 - colour[i]))) > 12)
            return false;
    return true;
}

// The pixels of Colour's ink in Image, moved so that their bounding box starts at (0, 0).
QList<QPoint> Ink(const QImage &Image, QColor Colour)
{
    QList<QPoint> points;
    int left = Image.width(), top = Image.height();
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (InkOf(Image.pixel(x, y), Colour)) {
                points << QPoint(x, y);
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // The box's corner need not be an ink pixel. Ink at (12, 7) and (10, 9) has left 10 and top 7
    // and becomes (2, 0) and (0, 2). Points stay in row order, so two lists are equal exactly when
    // the shapes are.
    for (QPoint &p : points)
        p -= QPoint(left, top);
    return points;
}

// Text in Colour on white, drawn with the fixed font made bold or italic.
QImage Reference(const QString &Text, QColor Colour, bool Bold, bool Italic)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(Bold);
    font.setItalic(Italic);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Colour);
    // The position is free as long as the text fits into the image, because Ink moves the shape to
    // the origin before comparing.
    painter.drawText(10, 25, Text);
    return image;
}

// The mean x of the pixels of Colour's ink; -1 without any.
double MeanX(const QImage &Image, QColor Colour)
{
    // Pixels at x 3, 4 and 5 give 4. Since no real mean is negative, -1 also sorts before every
    // place where ink was found.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (InkOf(Image.pixel(x, y), Colour)) {
                sum += x;
                ++count;
            }
    return count ? sum / count : -1;
}

} // namespace

TEST(CodeLists, TheStylerPaintsKeywordsStringsAndCommentsInTheirStyles)
{
    Shell shell;
    shell.Start();
    QListWidget *list = List(shell, "AdvCodeList2");
    ASSERT_NE(list, nullptr);
    list->clear();
    auto *item = new QListWidgetItem(QStringLiteral("echo"), list);
    // The code to be painted is in UserRole and the number of its picture in the role after it.
    // The code differs from the item's own text "echo", and it holds one run of each colour
    // measured below.
    item->setData(Qt::UserRole, QStringLiteral("echo 'x'; // c"));
    item->setData(Qt::UserRole + 1, 648);
    ShowPageOf(shell, list);
    QApplication::processEvents();
    const QRect block = list->visualItemRect(item);
    ASSERT_TRUE(block.isValid());
    // RGB32 pixels read back with alpha 255, so they can be compared directly with the opaque
    // pixels of the picture.
    const QImage shot = list->viewport()->grab(block).toImage().convertToFormat(QImage::Format_RGB32);

    // The text right of the picture: each run in its colour and at its place, from left to right.
    const QImage text = shot.copy(21, 0, shot.width() - 21, shot.height());
    const QColor green(0x00, 0x80, 0x00), blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00), navy(0x00, 0x00, 0x80);
    const double keyword = MeanX(text, green), string = MeanX(text, blue), symbol = MeanX(text, red),
                 comment = MeanX(text, navy);
    // With the first mean at least 0 and each later one strictly greater, a colour that was not
    // painted, with mean -1, fails the chain as well.
    EXPECT_GE(keyword, 0);
    EXPECT_GT(string, keyword);
    EXPECT_GT(symbol, string);
    EXPECT_GT(comment, symbol);

    // Bold and italic: the painted ink is the styled word's and not the plain one's. Each colour
    // appears in one run only, so its ink is that run's.
    struct TCase {
        const char *Text;
        QColor Colour;
        bool Bold, Italic;
    };
    for (const TCase &c : {TCase{"echo", green, true, false}, TCase{"// c", navy, false, true},
                           TCase{"'x'", blue, false, false}}) {
        SCOPED_TRACE(c.Text);
        const QList<QPoint> painted = Ink(text, c.Colour);
        ASSERT_FALSE(painted.isEmpty());
        EXPECT_EQ(painted, Ink(Reference(QLatin1String(c.Text), c.Colour, c.Bold, c.Italic), c.Colour));
        // If the font looked the same in bold or italic as in plain, the match above would prove
        // nothing about the style, so the plain shape must differ.
        if (c.Bold || c.Italic) {
            EXPECT_NE(painted, Ink(Reference(QLatin1String(c.Text), c.Colour, false, false), c.Colour));
        }
    }

    // The block's picture is image 648 of the main image list.
    const QImage picture = shell.Main->files->Image(648);
    ASSERT_FALSE(picture.isNull());
    // Only fully opaque pixels are compared, since others would mix with the background. The
    // picture's corner lies at (4, 4) in the block. The count makes sure that a nearly empty
    // picture does not pass without real comparisons.
    int compared = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) {
                EXPECT_EQ(shot.pixel(4 + x, 4 + y), picture.pixel(x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 20);
    EXPECT_TRUE(shell.Exit());
}

TEST(CodeLists, TheStylerSplitsLinesIntoRuns)
{
    const TAdvPHPMemoStyler styler;
    struct TCase {
        const char *Line;
        bool InCommentBefore;
        QStringList Styled; // "text=group" for each run
        bool InCommentAfter;
    };
    // Turns a run's format back into a name by comparing it with the styler's own formats. The
    // first match wins, and "?" makes an unknown format show up in the failed comparison.
    const auto name = [&styler](const TStylerFormat &Format) {
        if (Format == styler.CommentStyle)
            return QStringLiteral("comment");
        if (Format == styler.NumberStyle)
            return QStringLiteral("number");
        if (Format == styler.Symbols.Format)
            return QStringLiteral("symbol");
        for (const TStylerKeywordGroup &group : styler.KeywordGroups)
            if (Format == group.Format)
                return group.Name;
        for (const TStylerBracket &bracket : styler.Brackets)
            if (Format == bracket.Format)
                return QStringLiteral("quote");
        return QStringLiteral("?");
    };
    // Plain text such as "$x" gets no run. Neighbouring symbols share one, as ");" does, and the
    // semicolon inside quotes stays part of the string. "==symbol" is the text "=" followed by the
    // separator. Keywords match in any case but only as whole words, so "foreach_x" and "iffy"
    // give nothing. An unclosed comment is reported to the next line, which starts inside it.
    const TCase cases[] = {
        {"Echo 12;", false, {"Echo=PHP Standard", "12=number", ";=symbol"}, false},
        {"$x = db_select(\"a;b\");", false, {"==symbol", "db_select=E107", "(=symbol", "\"a;b\"=quote", ");=symbol"}, false},
        {"a /* b", false, {"/*=comment", " b=comment"}, true},
        {"still */ if", true, {"still */=comment", "if=PHP Standard"}, false},
        {"foreach_x iffy", false, {}, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        const QString line = QString::fromUtf8(c.Line);
        bool inComment = c.InCommentBefore;
        QStringList styled;
        // Highlight reads inComment as the state before the line and leaves the state after it
        // there, so the variable is checked only once the loop is done.
        for (const TStylerRun &run : styler.Highlight(line, inComment))
            styled << line.mid(run.Start, run.Length) + QLatin1Char('=') + name(run.Format);
        EXPECT_EQ(styled, c.Styled);
        EXPECT_EQ(inComment, c.InCommentAfter);
    }
    // The sizes guard the word tables, as a lost or extra entry would otherwise go unnoticed by
    // the few words tried above.
    EXPECT_EQ(styler.KeywordGroups[0].Keywords.size(), 21);
    EXPECT_EQ(styler.KeywordGroups[1].Keywords.size(), 67);
    EXPECT_EQ(styler.HintParameter.size(), 69);
    EXPECT_EQ(styler.AutoCompletion.size(), 68);
}

TEST(CodeLists, ABlockShowsItsFirstLinesHoweverLongItsText)
{
    // One line of 1,048,576 characters. It must be cut to kShownColumns without hiding the line
    // after it.
    const QString longLine(1 << 20, QLatin1Char('x'));
    struct TCase {
        QString Text;
        QStringList Shown;
    };
    // "\r\n" counts as one break, a break at the end adds no empty line, and of eight lines the
    // first six are shown. Empty text still gives one empty line.
    const TCase cases[] = {
        {QStringLiteral("a\r\nb"), {"a", "b"}},
        {QStringLiteral("a\n"), {"a"}},
        {QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), {"1", "2", "3", "4", "5", "6"}},
        {longLine + QStringLiteral("\nnext"), {longLine.left(TCodeBlockDelegate::kShownColumns), "next"}},
        {QString(), {""}},
    };
    for (const TCase &c : cases) {
        // The trace is cut to 20 characters so that a failure does not print the million-character
        // line.
        SCOPED_TRACE(c.Text.left(20).toStdString());
        EXPECT_EQ(TCodeBlockDelegate::ShownLines(c.Text), c.Shown);
    }
}

TEST(CodeLists, AListTakesDragsFromItselfOnly)
{
    Shell shell;
    shell.Start();
    QListWidget *ring = List(shell, "AdvCodeList1");
    QListWidget *snippets = List(shell, "AdvCodeList2");
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(snippets, nullptr);
    EXPECT_TRUE(ring->dragEnabled());
    EXPECT_TRUE(snippets->dragEnabled());

    const QObject *editor = shell.Active()->EditorMaster;
    // A list's own drag may name the list or its viewport as the source, and both count as itself.
    // Another list and the editor are refused even though they belong to the same window.
    EXPECT_TRUE(CodeListAcceptsDrag(*ring, ring));
    EXPECT_TRUE(CodeListAcceptsDrag(*snippets, snippets->viewport()));
    EXPECT_FALSE(CodeListAcceptsDrag(*ring, snippets));
    EXPECT_FALSE(CodeListAcceptsDrag(*snippets, editor));
    EXPECT_FALSE(CodeListAcceptsDrag(*ring, nullptr)) << "a drag from another program";

    // A text dragged in from another program is refused, and dropping it adds no block.
    ShowPageOf(shell, ring);
    const int before = ring->count();
    // The events keep only a pointer to the data, so it must outlive both of them.
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    const QPoint at = ring->viewport()->rect().center();
    // The event is made by hand with no drag under way, so it has no source object, just like a
    // drag from another program. It goes to the viewport, where an item view receives its drags.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ring->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Qt would not normally deliver a drop after a refused enter. Sending one directly checks that
    // the drop is refused in its own right.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ring->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(ring->count(), before);
    EXPECT_TRUE(shell.Exit());
}
