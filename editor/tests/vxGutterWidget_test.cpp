// The gutter and the text margins on the real control shown offscreen: its picture probed where the
// control itself places bands, numbers, buttons, images, the separator and margins; clicks in the
// gutter on expand buttons, objects and bands; the pointer over the gutter; margins dragged with Ctrl.

#include "InputTestSupport.h"
#include "PaintTestSupport.h"

#include "ImageList.h"
#include "vxCollapsedRanges.h"
#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxSyntAnalBlockRules.h" // TPublishedPen
#include "vxTextMargins.h"
#include "vxUserRanges.h"

#include <QMenu>
#include <QPainter>
#include <QMouseEvent>

namespace {

// An 8 x 8 picture: Color inside a one-pixel frame of the transparent colour (green).
QImage Framed(QColor Color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
            image.setPixelColor(x, y, Color);
    return image;
}

QColor Q(TColor Color) { return platform::ColorToQColor(Color); }

// A control that remembers the menus it would open.
class TMenuMemo : public inputtest::TScrollingMemo {
public:
    using TScrollingMemo::TScrollingMemo;
    void PopupGutterMenu(QMenu *Menu, QPoint Point) override
    {
        Popups << Menu;
        PopupAt = Point;
    }
    QList<QMenu *> Popups;
    QPoint PopupAt;
};

// The control in a window of its own with the focus; lines 1-6 fold, and lines 3-4 inside them.
class GutterWidget : public memotest::WithApp, public ::testing::Test {
protected:
    QWidget Window;
    TMenuMemo *Memo = nullptr;
    TImageList Images{8, 8};

    // RealFont: measure and paint in DejaVu Sans Mono instead of the fixed test metrics.
    void Show(bool RealFont)
    {
        auto *layout = new QVBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        Memo = new TMenuMemo(&Window);
        layout->addWidget(Memo);
        if (RealFont) {
            Memo->Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
            Memo->Font()->SetSize(12);
        } else {
            layouttest::UseFixedMetrics(*Memo);
        }
        Memo->GetLines()->SetTextStr(QStringLiteral("zero and a line long enough to scroll sideways, well past the window's edge\none\ntwo\nthree\nfour\nfive\nsix\nseven\n"));
        Fold(1, 6);
        Fold(3, 4);
        Images.Add(Framed(Qt::red));
        Images.Add(Framed(Qt::blue));
        Memo->Gutter()->SetImages(&Images);
        Window.resize(420, 320);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Memo->setFocus();
        ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    }
    void Fold(int From, int To)
    {
        TUserRange *range = Memo->UserRanges()->Add();
        range->SetStartLine(From);
        range->SetEndLine(To);
        range->SetCollapsable(true);
    }
    TGutterObject *AddObject(int Line, int Image, int Margin = -1)
    {
        TGutterObject *object = Memo->Gutter()->Objects()->Add();
        object->SetLine(Line);
        object->SetImageIndex(Image);
        object->SetMargin(Margin);
        return object;
    }
    QWidget *View() { return Memo->viewport(); }
    int Top(int Line) { return Memo->CaretPosToPixel(QPoint(0, Line)).y(); }
    int Height(int Line) { return Memo->GetSubLineHeightAt(QPoint(0, Line)); }
    // The line's strip of the gutter, [0, Width) across.
    QRect Strip(int Line) { return QRect(0, Top(Line), Memo->Gutter()->Width(), Height(Line)); }
    QRect Button(int Line) { return Memo->ExpandButtonRect(Top(Line), Top(Line) + Height(Line)); }
    // A point in the gutter on Line, X pixels from its left edge.
    QPoint InGutter(int Line, int X) { return QPoint(X, Top(Line) + Height(Line) / 2); }
    void Hover(QPoint Pt, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, Pt, View()->mapToGlobal(Pt), Qt::NoButton, Qt::NoButton, Modifiers);
        QApplication::sendEvent(View(), &move);
    }
};

// ---- The picture ----------------------------------------------------------------------------------------

TEST_F(GutterWidget, PictureShowsBandsNumbersButtonsImagesSeparatorAndMargin)
{
    Show(true);
    TGutter *gutter = Memo->Gutter();
    TGutterBand *band = gutter->Bands()->Add();
    band->SetWidth(5);
    band->SetColor(clYellow);
    TGutterObject *object = AddObject(0, 0);
    object->SetBand(-1);
    TvxTextMargin *margin = Memo->TextMargins()->Items(0);
    margin->SetPosition(20);
    margin->Pen()->SetColor(clFuchsia);
    painttest::ShowFocused(Window);
    QImage picture = painttest::Picture(*Memo);
    const int width = gutter->Width();
    ASSERT_GT(width, 12);
    ASSERT_EQ(Memo->TextLeft(), width + 2 + Memo->TextMargin());

    // The band, and the gutter's colour past it.
    EXPECT_EQ(picture.pixelColor(2, Top(1) + 1), Q(clYellow));
    EXPECT_EQ(picture.pixelColor(6, Top(1) + 1), Q(gutter->Color()));

    // The object's image where it was laid out; no number under it (UnderColor is clNone).
    const QRect image = object->Bounds();
    ASSERT_FALSE(image.isEmpty());
    EXPECT_TRUE(Strip(0).contains(image));
    EXPECT_EQ(painttest::CountIn(picture, image.adjusted(1, 1, -1, -1), Qt::red, 0), 36);
    EXPECT_EQ(painttest::CountIn(picture, image, Qt::green, 0), 0) << "the frame is transparent";
    // Through the frame the band shows at the left, the gutter's colour at the right.
    ASSERT_EQ(image.left(), 1);
    EXPECT_EQ(picture.pixelColor(image.topLeft()), Q(clYellow));
    EXPECT_EQ(picture.pixelColor(image.topRight()), Q(gutter->Color()));
    const QColor numberInk = Q(Memo->LineNumbers()->Font()->Color());
    EXPECT_EQ(painttest::CountIn(picture, Strip(0), numberInk, 60), 0) << "a covered line shows no number";
    // Line 7 has no mark: its number "8" stands right-aligned against the fold marks' column,
    // clear of the band.
    const QRect numberArea(QPoint(5, Top(7)), QPoint(width - 1, Top(7) + Height(7) - 1));
    EXPECT_GT(painttest::CountIn(picture, numberArea, numberInk, 60), 3) << "the number";
    EXPECT_EQ(painttest::CountIn(picture, QRect(5, Top(7), Button(7).left() - 20 - 5, Height(7)), numberInk, 60), 0)
        << "right-aligned";
    EXPECT_EQ(painttest::CountIn(picture, QRect(Button(7).left(), Top(7), width - Button(7).left(), Height(7)), numberInk, 60), 0)
        << "left of the marks";

    // The expand button of line 1: black frame, white inside, the minus through the middle.
    const QRect open = Button(1);
    ASSERT_EQ(open.size(), QSize(9, 11));
    EXPECT_EQ(picture.pixelColor(open.left(), open.top() + 1), QColor(Qt::black)) << "frame";
    EXPECT_EQ(picture.pixelColor(open.left() + 2, open.top() + 3), QColor(Qt::white)) << "inside";
    EXPECT_EQ(picture.pixelColor(open.left() + 4, open.top() + 5), QColor(Qt::black)) << "the minus";
    EXPECT_EQ(picture.pixelColor(open.left() + 4, open.top() + 3), QColor(Qt::white)) << "no upright";
    // The collapse line under it, through the button's centre down the folded lines.
    const int centre = open.left() + open.width() / 2;
    EXPECT_EQ(picture.pixelColor(centre, Top(2) + 1), Q(gutter->CollapsePen()->Color()));
    EXPECT_NE(picture.pixelColor(centre, Top(0) + 1), Q(gutter->CollapsePen()->Color())) << "none above the fold";

    // The separator: the control's colour at Width, SeparatorColor right of it.
    EXPECT_EQ(picture.pixelColor(width, Top(1) + 2), Q(Memo->Color()));
    EXPECT_EQ(picture.pixelColor(width + 1, Top(1) + 2), Q(gutter->SeparatorColor()));

    // The margin line, at the column the control computes for it.
    const int x = Memo->TextMarginX(margin);
    EXPECT_EQ(picture.pixelColor(x, Top(1) + 2), Q(clFuchsia));
    EXPECT_NE(picture.pixelColor(x + 3, Top(1) + 2), Q(clFuchsia));

    // Folded: the plus shows, and the lines after the fold move up under its head.
    ASSERT_TRUE(Memo->ToggleCollapse(1));
    picture = painttest::Picture(*Memo);
    const QRect closed = Button(1);
    EXPECT_EQ(picture.pixelColor(closed.left() + 4, closed.top() + 3), QColor(Qt::black)) << "the plus' upright";
    EXPECT_EQ(Top(7), Top(1) + Height(1)) << "the fold hides lines 2-6";
}

// The columns of Rect in which some pixel is (nearly) Ink.
std::vector<int> InkColumns(const QImage &Image, const QRect &Rect, const QColor &Ink)
{
    std::vector<int> columns;
    for (int x = Rect.left(); x <= Rect.right(); ++x)
        if (painttest::CountIn(Image, QRect(x, Rect.top(), 1, Rect.height()), Ink, 60) > 0)
            columns.push_back(x);
    return columns;
}

// Seven-digit numbers beside fold marks: every digit shows, left of the mark, inside the gutter,
// which grows with the digits; in DejaVu Sans Mono, as the number alone would be drawn.
TEST_F(GutterWidget, NumbersAndFoldMarksEachHaveTheirRoom)
{
    Show(true);
    TLineNumbers *numbers = Memo->LineNumbers();
    numbers->Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    const int widthBefore = Memo->Gutter()->Width();
    numbers->SetFirstLineNumber(1234560);
    Memo->GetLines()->SetTextStr(Memo->GetLines()->GetTextStr()); // the line count is told again
    painttest::ShowFocused(Window);
    const QImage picture = painttest::Picture(*Memo);
    ASSERT_GE(Memo->GetLineCollapseState(1), 0) << "line 1 carries a fold mark";
    EXPECT_GT(Memo->Gutter()->Width(), widthBefore);

    // The number drawn alone in the numbers' font: its ink is as wide as the gutter's must be.
    const QString text = QStringLiteral("1234561");
    QFont font = numbers->Font()->ToQFont();
    QImage alone(200, 40, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(10, 30, text);
    }
    const std::vector<int> aloneInk = InkColumns(alone, alone.rect(), Qt::black);
    ASSERT_FALSE(aloneInk.empty());
    const int inkWidth = aloneInk.back() - aloneInk.front() + 1;

    const QColor ink = Q(numbers->Font()->Color());
    for (const int line : {1, 7}) {
        SCOPED_TRACE(line);
        const QRect button = Button(line);
        const QRect strip = Strip(line);
        const std::vector<int> columns = InkColumns(picture, QRect(strip.left(), strip.top(), button.left() - strip.left(), strip.height()), ink);
        ASSERT_FALSE(columns.empty()) << "the number shows";
        EXPECT_GT(columns.front(), strip.left()) << "its first digit is not cut";
        EXPECT_GE(columns.back() - columns.front() + 1, inkWidth - 1) << "every digit";
    }
    // The mark itself is still drawn on line 1.
    EXPECT_GT(painttest::CountIn(picture, Button(1), Qt::black, 40), 4);
}

// ---- Clicks ----------------------------------------------------------------------------------------------

TEST_F(GutterWidget, ExpandButtonTogglesTheFoldAndCtrlTheNestedOnes)
{
    Show(false);
    Memo->SetCaretPos(QPoint(2, 0));
    const QPoint button = Button(1).center();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(Memo->GetLineCollapseState(1), 1);
    EXPECT_FALSE(Memo->IsLineShown(2));
    EXPECT_EQ(Memo->CaretPos(), QPoint(2, 0)) << "a button click leaves the caret";
    EXPECT_FALSE(Memo->MouseSelecting());

    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, Button(1).center());
    EXPECT_EQ(Memo->GetLineCollapseState(1), 0);
    EXPECT_TRUE(Memo->IsLineShown(2));

    // Ctrl on an open range folds only its children; on a fold it opens every fold inside.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier, Button(1).center());
    EXPECT_EQ(Memo->GetLineCollapseState(1), 0);
    EXPECT_EQ(Memo->GetLineCollapseState(3), 1);
    EXPECT_FALSE(Memo->IsLineShown(4));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, Button(1).center());
    ASSERT_EQ(Memo->CollapsedRanges()->Count(), 2);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier, Button(1).center());
    EXPECT_EQ(Memo->CollapsedRanges()->Count(), 0);
    EXPECT_TRUE(Memo->IsLineShown(4));

    // Beside the button the click is the gutter's.
    Memo->SetCaretPos(QPoint(2, 0));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(Button(1).left() - 3, button.y()));
    EXPECT_EQ(Memo->CollapsedRanges()->Count(), 0);
}

TEST_F(GutterWidget, ObjectsTakeClicksAndMenusInTheirOrder)
{
    Show(false);
    QMenu objectMenu, gutterMenu;
    QStringList calls;
    Memo->SetOnGutterClick(TMethod(QStringLiteral("Gutter"), std::function<TGutterClickEvent>(
        [&calls](TCustomSyntaxMemo *, int Line, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint) {
            calls << QStringLiteral("gutter %1 %2 %3").arg(Line).arg(int(Button)).arg(int(Shift));
        })));
    // Two images on line 7, the first rightmost: the right one clickable, the left one silent.
    TGutterObject *clickable = AddObject(7, 0);
    TGutterObject *silent = AddObject(7, 1);
    clickable->SetOnClick(TMethod(QStringLiteral("Click"), std::function<TOnGutterObjectClick>(
        [&calls](TCustomGutterObject *Sender, int Line, Qt::KeyboardModifiers Shift) {
            calls << QStringLiteral("click %1 %2 %3").arg(Sender->ImageIndex()).arg(Line).arg(int(Shift));
        })));
    View()->repaint();
    ASSERT_FALSE(clickable->Bounds().isEmpty());
    ASSERT_GT(clickable->Bounds().left(), silent->Bounds().right());
    const QPoint onClickable = clickable->Bounds().center();
    const QPoint onSilent = silent->Bounds().center();

    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, onClickable);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, onSilent);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("click 0 7 %1").arg(int(Qt::ShiftModifier)),
                                  QStringLiteral("gutter 7 1 0")}))
        << "an object without handler lets the click through";

    // Right button: the object's menu at the point, then the gutter's beside the objects.
    calls.clear();
    silent->SetPopupMenu(&objectMenu);
    Memo->Gutter()->SetPopupMenu(&gutterMenu);
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, onSilent);
    EXPECT_EQ(Memo->Popups, QList<QMenu *>{&objectMenu});
    EXPECT_EQ(Memo->PopupAt, onSilent);
    const QPoint beside = InGutter(7, Memo->Gutter()->Width() - 2);
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, beside);
    EXPECT_EQ(Memo->Popups, (QList<QMenu *>{&objectMenu, &gutterMenu}));
    EXPECT_EQ(Memo->PopupAt, beside);
    // A right click on an object without a menu goes on to the next and then to the gutter's menu.
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, onClickable);
    EXPECT_EQ(Memo->Popups.size(), 3);
    EXPECT_EQ(Memo->Popups.back(), &gutterMenu);
    EXPECT_TRUE(calls.isEmpty());

    // A handler that frees its object and the whole collection.
    clickable->SetOnClick(TMethod(QStringLiteral("Free"), std::function<TOnGutterObjectClick>(
        [this, &calls](TCustomGutterObject *Sender, int, Qt::KeyboardModifiers) {
            delete Sender;
            Memo->Gutter()->Objects()->Clear();
            calls << QStringLiteral("freed");
        })));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, onClickable);
    EXPECT_EQ(calls, QStringList{"freed"});
    EXPECT_EQ(Memo->Gutter()->Objects()->Count(), 0);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, onClickable);
    EXPECT_EQ(calls.size(), 2);
    Memo->Gutter()->SetPopupMenu(nullptr);
}

TEST_F(GutterWidget, ClickAndDragSelectLinesWhereTheGutterAllows)
{
    Show(false);
    TGutter *gutter = Memo->Gutter();
    const int width = gutter->Width();
    Memo->SetCaretPos(QPoint(3, 0));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, InGutter(2, 2));
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 0)) << "MouseMoveCaret is off";

    gutter->SetMouseMoveCaret(true);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, InGutter(2, 2));
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 2));
    EXPECT_FALSE(Memo->HasSelection());

    // A drag down the gutter selects whole lines; Shift+click extends from the anchor.
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, InGutter(1, 2));
    QTest::mouseMove(View(), InGutter(2, 3));
    QTest::mouseMove(View(), InGutter(4, 3));
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, InGutter(4, 3));
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 4));
    EXPECT_EQ(Memo->SelStart(), Memo->LineIndex(1));
    EXPECT_EQ(Memo->SelLength(), Memo->LineIndex(4) - Memo->LineIndex(1));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, InGutter(6, 2));
    EXPECT_EQ(Memo->SelStart(), Memo->LineIndex(1));
    EXPECT_EQ(Memo->SelLength(), Memo->LineIndex(6) - Memo->LineIndex(1));

    // A band that forbids it keeps the caret; the band beside it allows it.
    TGutterBand *still = gutter->Bands()->Add();
    still->SetWidth(6);
    still->SetMouseMoveCaret(false);
    gutter->Bands()->Add()->SetWidth(width - 6);
    Memo->SetCaretPos(QPoint(1, 0));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, InGutter(5, 2));
    EXPECT_EQ(Memo->CaretPos(), QPoint(1, 0));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, InGutter(5, 8));
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 5));
}

// ---- The pointer ---------------------------------------------------------------------------------------

TEST_F(GutterWidget, PointerOverObjectsBandsAndTheRestOfTheGutter)
{
    Show(false);
    TGutter *gutter = Memo->Gutter();
    TGutterBand *band = gutter->Bands()->Add();
    band->SetWidth(6);
    band->SetCursor(-3);
    gutter->SetCursor(-9);
    TGutterObject *object = AddObject(7, 0, 10);
    object->SetCursor(-21);
    View()->repaint();
    ASSERT_FALSE(object->Bounds().isEmpty());

    Hover(object->Bounds().center());
    EXPECT_EQ(View()->cursor().shape(), Qt::PointingHandCursor);
    Hover(InGutter(2, 2));
    EXPECT_EQ(View()->cursor().shape(), Qt::CrossCursor);
    Hover(InGutter(2, 8));
    EXPECT_EQ(View()->cursor().shape(), Qt::SizeHorCursor);
    Hover(Memo->CaretPosToPixel(QPoint(1, 2)) + QPoint(2, 4));
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
}

// ---- Text margins -----------------------------------------------------------------------------------

TEST_F(GutterWidget, CtrlDragMovesADraggableMargin)
{
    Show(false);
    TvxTextMargin *margin = Memo->TextMargins()->Items(0);
    margin->SetPosition(12);
    const int column = 10; // the fixed metrics' character width
    const int y = Top(1) + 4;
    const auto drag = [&](int FromX, int ToX, Qt::KeyboardModifiers Modifiers) {
        QTest::mousePress(View(), Qt::LeftButton, Modifiers, QPoint(FromX, y));
        QTest::mouseMove(View(), QPoint((FromX + ToX) / 2, y));
        QTest::mouseMove(View(), QPoint(ToX, y));
        QTest::mouseRelease(View(), Qt::LeftButton, Modifiers, QPoint(ToX, y));
    };

    // Taken within 3 pixels of its line; the mouse's column, rounded, becomes its position.
    int x = Memo->TextMarginX(margin);
    drag(x + 2, x + 5 * column + 4, Qt::ControlModifier);
    EXPECT_EQ(margin->Position(), 17);
    EXPECT_FALSE(Memo->HasSelection()) << "the drag did not select";
    x = Memo->TextMarginX(margin);
    drag(x - 2, x - 3 * column - 6, Qt::ControlModifier);
    EXPECT_EQ(margin->Position(), 13);

    // Without Ctrl it is a text drag; without AllowDrag or too far off, nothing takes the margin.
    x = Memo->TextMarginX(margin);
    drag(x, x + 4 * column, Qt::NoModifier);
    EXPECT_EQ(margin->Position(), 13);
    margin->SetAllowDrag(false);
    drag(x, x + 4 * column, Qt::ControlModifier);
    EXPECT_EQ(margin->Position(), 13);
    margin->SetAllowDrag(true);
    drag(x + 3, x + 4 * column, Qt::ControlModifier);
    EXPECT_EQ(margin->Position(), 13);

    // Scrolled sideways, the first visible column counts.
    Memo->SetScrollPosX(4);
    x = Memo->TextMarginX(margin);
    ASSERT_EQ(x, Memo->TextLeft() + 9 * column);
    drag(x, Memo->TextLeft() + 2 * column, Qt::ControlModifier);
    EXPECT_EQ(margin->Position(), 6);
    // Where text breaks at the first margin, dragging it reflows the wrapped lines.
    Memo->SetScrollPosX(0);
    layouttest::WrapAt(*Memo, 20);
    QApplication::processEvents();
    const int lineLength = Memo->LineLength(0);
    const int before = Memo->GetLineLayout(0)->GetSubLineCount();
    ASSERT_GE(before, (lineLength + 19) / 20);
    x = Memo->TextMarginX(margin);
    ASSERT_LT(x + 12 * column, View()->width());
    drag(x, x + 12 * column, Qt::ControlModifier);
    ASSERT_EQ(margin->Position(), 32);
    EXPECT_LT(Memo->GetLineLayout(0)->GetSubLineCount(), before);
    EXPECT_GE(Memo->GetLineLayout(0)->GetSubLineCount(), (lineLength + 31) / 32);
}

} // namespace
