// The editor's own hints on the real control: their settings, what the hint timer shows where
// the mouse rests, cancelling, and where a hint goes on the desktop. The test moves the mouse
// and runs the timer's ticks itself.

#include "InputTestSupport.h"

#include "../../engine/tests/vxSyntAnalTokenize.h"
#include "ImageList.h"
#include "vxCollapsedRanges.h"
#include "vxComplRend.h"
#include "vxGutter.h"
#include "vxHintProps.h"
#include "vxLineInfo.h"
#include "vxTextMargins.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"

#include <QImage>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using inputtest::ShownMemo;

// The numeric settings throw on zero or less and keep their old value. Assign copies seven
// properties: font, colour, ShowHints and the four times. CollapsedLines, Styles, Images, Formated
// and ShowFirstLine stay as the target had them.
TEST(HintProps, TimesMustBePositiveAndAssignCopiesSeven)
{
    THintProps props(nullptr);
    using Setter = void (THintProps::*)(int);
    using Getter = int (THintProps::*)() const;
    // Member pointers let one loop check the five setters alike. CollapsedLines is a count of
    // lines, yet it keeps the same rule and throws the same message about time.
    const struct {
        Setter Set;
        Getter Get;
        int Default;
    } times[] = {{&THintProps::SetDelayBefore, &THintProps::DelayBefore, 500},
                 {&THintProps::SetTimeCollapsed, &THintProps::TimeCollapsed, 10000},
                 {&THintProps::SetTimeGutter, &THintProps::TimeGutter, 5000},
                 {&THintProps::SetTimeTokens, &THintProps::TimeTokens, 10000},
                 {&THintProps::SetCollapsedLines, &THintProps::CollapsedLines, 20}};
    for (const auto &time : times) {
        EXPECT_EQ((props.*time.Get)(), time.Default);
        for (int bad : {0, -1}) {
            try {
                (props.*time.Set)(bad);
                ADD_FAILURE() << "no exception for " << bad;
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QStringLiteral("Time must be greater 0"));
            }
            // The setter has to check before it stores, so a refused value leaves the default
            // readable.
            EXPECT_EQ((props.*time.Get)(), time.Default);
        }
        (props.*time.Set)(7);
        // One object serves all rows, so a setter that wrote into a later row's field would break
        // that row's check of its default.
        EXPECT_EQ((props.*time.Get)(), 7);
    }

    TComponent owner;
    TSyntStyles styles(&owner);
    TImageList images;
    THintProps source(nullptr);
    source.Font()->SetName(QStringLiteral("Serif"));
    source.SetColor(clRed);
    source.SetShowHints(THintProps::shScroll);
    // The numbers 1 to 5 all differ, so a copy that mixed up two fields would show in the checks
    // on the target.
    source.SetDelayBefore(1);
    source.SetTimeCollapsed(2);
    source.SetTimeGutter(3);
    source.SetTimeTokens(4);
    source.SetCollapsedLines(5);
    source.SetStyles(&styles);
    source.SetImages(&images);
    source.SetFormated(true);
    source.SetShowFirstLine(true);
    THintProps copy(nullptr);
    copy.Assign(&source);
    EXPECT_EQ(copy.Font()->Name(), QStringLiteral("Serif"));
    EXPECT_EQ(copy.Color(), clRed);
    EXPECT_EQ(copy.ShowHints(), THintProps::TSyntShowHints(THintProps::shScroll));
    EXPECT_EQ(copy.DelayBefore(), 1);
    EXPECT_EQ(copy.TimeCollapsed(), 2);
    EXPECT_EQ(copy.TimeGutter(), 3);
    EXPECT_EQ(copy.TimeTokens(), 4);
    // 20 is the target's own default; the source's 5 did not come across.
    EXPECT_EQ(copy.CollapsedLines(), 20);
    EXPECT_EQ(copy.Styles(), nullptr);
    EXPECT_EQ(copy.Images(), nullptr);
    EXPECT_FALSE(copy.Formated());
    EXPECT_FALSE(copy.ShowFirstLine());
}

// Fixture with a shown control, 60 lines of text and a made-up desktop. A test rests the mouse
// with RestAt and then looks at the hint window, the timer and the trigger rectangle, which is the
// area the mouse may move in without ending the hint.
class Hints : public ShownMemo {
protected:
    void SetUp() override
    {
        ShownMemo::SetUp();
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("line%1 word\n").arg(i, 2, 10, QLatin1Char('0'));
        // Each line, such as "line00 word", has 11 characters, and the width checks below count on
        // that. The line break at the end adds no 61st line.
        Memo->GetLines()->SetTextStr(text);
        // A desktop whose right edge lies 200 pixels right of the control's left edge.
        Origin = View()->mapToGlobal(QPoint(0, 0));
        // The callback ignores the point it gets and returns a rectangle in global coordinates, so
        // where a hint goes does not depend on the real screen.
        Memo->SetHintDesktop([this](QPoint) { return QRect(0, 0, Origin.x() + 200, Origin.y() + 2000); });
    }

    void MoveTo(QPoint Point) { QTest::mouseMove(View(), Point); }
    // The mouse rests at Point until the timer's next tick.
    void RestAt(QPoint Point)
    {
        // The move is what starts the delay, so the timer must be running before the tick is
        // called by hand. A failed ASSERT leaves only this helper, and the calling test goes on.
        MoveTo(Point);
        ASSERT_TRUE(Timer()->isActive());
        Memo->HintTimerTick();
    }
    QTimer *Timer() { return Memo->HintTimer(); }
    int LineHeight() { return Memo->GetLineLayout(0)->GetSubLineHeight(0); }
    TSyntHintWindow *Window() { return Memo->HintWindow(); }
    bool Showing() { return Window()->isVisible(); }
    // The timer serves two purposes, and Tag tells them apart: 0 while it counts the delay before
    // a hint, 1 once a hint has been shown.
    int Tag() { return Timer()->property("Tag").toInt(); }
    // The hint's top-left corner in viewport pixels.
    QPoint HintAt() { return View()->mapFromGlobal(Window()->geometry().topLeft()); }
    void Fold(int Line, int Lines)
    {
        Memo->CollapseText(Memo->LineIndex(Line) + 2, Memo->LineIndex(Line + Lines - 1) + 1);
        ASSERT_NE(Memo->CollapsedRanges()->ByLine(Line), nullptr);
        ASSERT_EQ(Memo->CollapsedRanges()->ByLine(Line)->LineCount, Lines);
    }
    QPoint ExpandButton(int Line)
    {
        // The button's rectangle is asked for by the top and bottom of its row, so the row's pixel
        // position has to be found first.
        const int top = Memo->CaretPosToPixel(QPoint(0, Line)).y();
        return Memo->ExpandButtonRect(top, top + LineHeight()).center();
    }
    // Leaves out whether the timer runs, because that depends on the cause: after the tick that
    // ends a hint it is off, after a mouse move out of the trigger it is already counting the next
    // delay.
    void ExpectCancelled()
    {
        EXPECT_FALSE(Showing());
        EXPECT_EQ(Tag(), 0);
        EXPECT_EQ(Timer()->interval(), Memo->HintProps()->DelayBefore());
    }

    QPoint Origin;
};

TEST_F(Hints, AFoldShowsItsHiddenLinesFromTheButtonAndTheMark)
{
    Fold(0, 50);
    const QPoint button = ExpandButton(0);
    ASSERT_TRUE(Memo->IsOverExpandButton(0, Memo->GetLineCollapseState(0), button));
    RestAt(button);
    ASSERT_TRUE(Showing());
    EXPECT_TRUE(Window()->LinesMode());
    EXPECT_EQ(Window()->FirstLine(), 1);
    EXPECT_EQ(Window()->LastLine(), 20);
    EXPECT_EQ(Tag(), 1);
    // The same timer now counts how long the hint stays, here the default of TimeCollapsed.
    EXPECT_EQ(Timer()->interval(), 10000);
    EXPECT_TRUE(Memo->HintTriggerRect().contains(button));
    // Lines mode: one row per line below the head line.
    EXPECT_EQ(Window()->height(), 20 * LineHeight());
    // The hint begins one pixel above the bottom of the head line and at the left edge of the
    // text, so its rows line up with the lines they stand for.
    EXPECT_EQ(HintAt(), QPoint(Memo->TextLeft(), LineHeight() - 1));
    // The next tick ends it.
    Memo->HintTimerTick();
    ExpectCancelled();
    EXPECT_FALSE(Timer()->isActive());

    Memo->HintProps()->SetShowFirstLine(true);
    MoveTo(button + QPoint(0, 40)); // out of the trigger rectangle and back
    RestAt(button);
    EXPECT_EQ(Window()->FirstLine(), 0);
    EXPECT_EQ(Window()->LastLine(), 20);

    // Without shCollapsed the button shows nothing, the mark in the text still does.
    Memo->CancelHint();
    Memo->HintProps()->SetShowHints({});
    MoveTo(button + QPoint(0, 40));
    // RestAt still expects a running timer here. A move starts the delay whatever ShowHints holds,
    // and only the tick decides that there is nothing to show.
    RestAt(button);
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(Timer()->isActive());
    int foldPos = 0;
    QString mark;
    ASSERT_TRUE(Memo->GetCollapsedText(0, foldPos, mark));
    // foldPos is the column where the fold's mark is drawn. The few pixels added put the point
    // inside the mark and not on its edge.
    const QPoint onMark = Memo->CaretPosToPixel(QPoint(foldPos, 0)) + QPoint(3, 4);
    ASSERT_TRUE(Memo->IsOverCollapseMark(onMark.x(), onMark.y()));
    RestAt(onMark);
    ASSERT_TRUE(Showing());
    EXPECT_TRUE(Window()->LinesMode());
    EXPECT_EQ(Window()->LastLine(), 20);
    EXPECT_TRUE(Memo->HintTriggerRect().contains(onMark));

    // A fold shorter than CollapsedLines shows all its hidden lines.
    Memo->ExpandRanges(0, -1);
    Memo->HintProps()->SetShowFirstLine(false);
    Memo->HintProps()->SetShowHints(THintProps::shCollapsed);
    Fold(5, 4);
    MoveTo(ExpandButton(5) + QPoint(0, 40));
    RestAt(ExpandButton(5));
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Window()->FirstLine(), 6);
    EXPECT_EQ(Window()->LastLine(), 8);
}

class GutterHints : public Hints {
protected:
    void SetUp() override
    {
        Hints::SetUp();
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        Images.Add(image, clNone);
        Memo->Gutter()->SetImages(&Images);
        Object = Memo->Gutter()->Objects()->Add();
        Object->SetLine(3);
        Object->SetImageIndex(0);
        Object->SetHint(QStringLiteral("object hint"));
    }
    QRect ObjectRect()
    {
        // Painting and hit tests place the image the same way.
        TGutterObjectList list;
        // The layout is what gives the object its bounds, so they are read only after the objects
        // of the line have been collected and placed.
        Memo->CollectGutterObjects(3, list);
        Memo->LayoutGutterObjects(3, Memo->CaretPosToPixel(QPoint(0, 3)).y(), list);
        return Object->Bounds();
    }
    TImageList Images{8, 8};
    TGutterObject *Object = nullptr;
};

TEST_F(GutterHints, AnObjectShowsItsHintBelowTheMouseUntilItsTimeRunsOut)
{
    const QRect bounds = ObjectRect();
    ASSERT_FALSE(bounds.isEmpty());
    const QPoint point = bounds.center();
    RestAt(point);
    ASSERT_TRUE(Showing());
    EXPECT_FALSE(Window()->LinesMode());
    EXPECT_EQ(Window()->Text(), QStringLiteral("object hint"));
    EXPECT_EQ(Memo->HintTriggerRect(), bounds);
    // The hint hangs 16 pixels below the mouse itself, not below the image.
    EXPECT_EQ(HintAt(), point + QPoint(0, 16));
    // Plain text: 11 characters of 10 pixels and the frame; a full-width hint is not wrapped.
    EXPECT_EQ(Window()->width(), 110 + 6);
    EXPECT_EQ(Timer()->interval(), 5000);
    EXPECT_TRUE(Timer()->isActive());

    // Moving inside the image keeps it; leaving it hides it and starts the delay again.
    MoveTo(point + QPoint(1, 1));
    EXPECT_TRUE(Showing());
    // 30 pixels down is well outside an image 8 pixels high, so this move leaves the trigger
    // rectangle.
    MoveTo(point + QPoint(0, 30));
    ExpectCancelled();
    EXPECT_TRUE(Timer()->isActive());
    // Nothing to show there: the timer stays off.
    Memo->HintTimerTick();
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(Timer()->isActive());

    // Without shGutter nothing shows; an object without a hint neither.
    Memo->HintProps()->SetShowHints(THintProps::shCollapsed);
    RestAt(point);
    EXPECT_FALSE(Showing());
    Memo->HintProps()->SetShowHints(THintProps::shGutter);
    Object->SetHint(QString());
    // The mouse has to leave the point first, so that RestAt makes a real move that starts the
    // delay.
    MoveTo(point + QPoint(0, 30));
    RestAt(point);
    EXPECT_FALSE(Showing());
}

// Each case shows the hint afresh and then does one thing that must cancel it at once, without a
// tick.
TEST_F(GutterHints, PressKeyWheelAndFocusLossCancel)
{
    const QPoint point = ObjectRect().center();
    struct Case {
        const char *Name;
        std::function<void()> Do;
    };
    const Case cases[] = {
        {"press", [&] { QTest::mousePress(View(), Qt::LeftButton, {}, point); QTest::mouseRelease(View(), Qt::LeftButton, {}, point); }},
        {"key", [&] { QTest::keyClick(Memo, Qt::Key_Shift); }},
        {"wheel",
         [&] {
             // An angle of -120 is one wheel notch towards the user. The event goes straight to
             // the viewport, so it is handled before the next line runs.
             QWheelEvent wheel(QPointF(point), QPointF(View()->mapToGlobal(point)), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(View(), &wheel);
         }},
        {"focus", [&] { Next->setFocus(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Memo->setFocus();
        // The window system may deliver the focus later, and without it the tick shows no hint.
        ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
        Memo->SetTopLine(0);
        MoveTo(point + QPoint(0, 40));
        RestAt(point);
        ASSERT_TRUE(Showing());
        c.Do();
        ExpectCancelled();
    }
    // Without the focus the timer shows nothing.
    Next->setFocus();
    ASSERT_TRUE(memotest::WaitFor([this] { return !Memo->hasFocus(); }, 5000));
    MoveTo(point + QPoint(0, 40));
    // The move starts the delay even without the focus; it is the tick that checks for it.
    RestAt(point);
    EXPECT_FALSE(Showing());
}

TEST_F(Hints, AMarginShowsItsHintAtTheCornerOfItsTrigger)
{
    TvxTextMargin *margin = Memo->TextMargins()->Add();
    margin->SetPosition(8);
    margin->SetHint(QStringLiteral("limit"));
    // The margin is set by column, and TextMarginX turns that into the pixel the mouse must rest
    // on.
    const QPoint point(Memo->TextMarginX(margin), 40);
    RestAt(point);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Window()->Text(), QStringLiteral("limit"));
    // The trigger is a square of 10 pixels around the mouse. With the mouse at y 40 it covers rows
    // 35 to 44, and the hint starts right after it at 45.
    EXPECT_EQ(Memo->HintTriggerRect(), QRect(point - QPoint(5, 5), QSize(10, 10)));
    EXPECT_EQ(HintAt(), point + QPoint(5, 5));
    EXPECT_EQ(Timer()->interval(), 5000);
}

class TokenHints : public Hints {
protected:
    void SetUp() override
    {
        Hints::SetUp();
        synttest::AddTokenRule(*Lexer, QStringLiteral("Word"), QStringLiteral("\\w+"), 1);
        // The (?s) lets the dot match line breaks, so one comment token can span two lines, and
        // the lazy .*? ends it at the first closing mark.
        synttest::AddTokenRule(*Lexer, QStringLiteral("Comment"), QStringLiteral("(?s)/\\*.*?\\*/"), 2);
        Memo->GetLines()->SetTextStr(QStringLiteral("alpha beta\n/* one\ntwo */ x\nlast\n"));
        Memo->SetSyntaxAnalyzer(Lexer);
        // The analysis is finished here, so the tokens exist when a tick looks for the one under
        // the mouse.
        Memo->GetClientAnalyzer()->CompleteAnalysis();
        // The handler answers with the token's own text, which shows which token was asked about.
        // For the token "x" it answers with an empty text, the case of a token without a hint.
        Memo->SetOnGetTokenHint(TMethod(QStringLiteral("Tip"), std::function<TGetTokenHintEvent>(
                                                                     [this](TCustomSyntaxMemo *, int Index, QString &Text) {
                                                                         const TSyntToken *token =
                                                                             Memo->GetClientAnalyzer()->GetTokens(Index);
                                                                         // EndPos lies one past the last character, so the
                                                                         // difference is the length.
                                                                         Text = Memo->GetLines()->GetTextStr().mid(
                                                                             token->StartPos, token->EndPos - token->StartPos);
                                                                         if (Text == QLatin1String("x"))
                                                                             Text.clear();
                                                                     })));
    }
    TComponent Owner;
    // Owner is declared first because members are built in that order and the analyzer's
    // constructor takes it.
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
};

TEST_F(TokenHints, ATokenHintShowsBelowItsTokenOrBelowTheMouse)
{
    const QPoint beta = At(7, 0);
    RestAt(beta);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Window()->Text(), QStringLiteral("beta"));
    const QPoint start = Memo->CaretPosToPixel(QPoint(6, 0));
    // "beta" starts at column 6 and has four characters of 10 pixels, so the trigger is 40 wide
    // although the mouse rests on its second character.
    EXPECT_EQ(Memo->HintTriggerRect(), QRect(start, QSize(40, LineHeight())));
    EXPECT_EQ(HintAt(), start + QPoint(0, LineHeight()));
    EXPECT_EQ(Timer()->interval(), 10000);

    // A token over two lines: the whole text width of both lines, the hint below the mouse.
    const QPoint comment = At(3, 1);
    // No detour is needed here: the comment lies outside the trigger of "beta", so this move ends
    // the old hint and starts the delay.
    RestAt(comment);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Window()->Text(), QStringLiteral("/* one\ntwo */"));
    const QRect area = Memo->TextAreaRect();
    EXPECT_EQ(Memo->HintTriggerRect(), QRect(area.left(), Memo->CaretPosToPixel(QPoint(0, 1)).y(), area.width(), 2 * LineHeight()));
    EXPECT_EQ(HintAt(), comment + QPoint(0, 16));

    // An empty hint, a place past the line's text and a missing shTokens show nothing.
    for (const QPoint point : {At(7, 2), At(9, 3)}) {
        // At(7, 2) is the "x" whose hint is empty; At(9, 3) lies past the four characters of
        // "last".
        MoveTo(point + QPoint(0, 200));
        RestAt(point);
        EXPECT_FALSE(Showing());
        EXPECT_FALSE(Timer()->isActive());
    }
    Memo->HintProps()->SetShowHints(THintProps::shGutter);
    MoveTo(beta + QPoint(0, 200));
    RestAt(beta);
    EXPECT_FALSE(Showing());
}

TEST_F(Hints, PlacingKeepsAHintOnTheDesktop)
{
    Memo->SetHintDesktop([this](QPoint) { return QRect(0, 0, Origin.x() + 400, Origin.y() + 2000); });
    // Placing keeps 5 pixels free at the right edge of the desktop.
    const int desktopRight = Origin.x() + 400 - 5;
    // Full width: the line is not wrapped and moves left to stay on the desktop.
    const QString wide = QStringLiteral("a full width hint text");
    Memo->ShowHintAt(wide, QPoint(350, 20), true, 0);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Window()->width(), 220 + 6);
    // The text has 22 characters, so the window is 226 wide. Started at 350 it would pass the
    // limit of 395, so it moves left to 169. QRect::right() is the last pixel inside, hence the +
    // 1.
    EXPECT_EQ(Window()->geometry().right() + 1, desktopRight);
    EXPECT_EQ(Window()->height(), 16);
    // Time 0: no tick ends it.
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_EQ(Tag(), 1);
    // Not full width: wrapped to the room right of the point.
    Memo->ShowHintAt(wide, QPoint(280, 20), false, 0);
    EXPECT_EQ(HintAt(), QPoint(280, 20));
    // From 280 to the limit at 395 there are 115 pixels, 109 without the frame, so ten characters
    // fit in a row. "width hint" fills them exactly, and the window then shrinks to that widest
    // row.
    EXPECT_EQ(Window()->width(), 100 + 6); // "a full", "width hint", "text"
    EXPECT_EQ(Window()->height(), 3 * 16);

    // The three modes measure their content and add the frame.
    Window()->ClearContent();
    // The widest row counts: four characters make 40 and the frame 6. The frame adds nothing to
    // the height, which is 16 for each row.
    EXPECT_EQ(Window()->CalcHintRect(1000, QStringLiteral("ab\ncdef")), QRect(0, 0, 46, 32));
    // The greatest width includes the frame, so 26 leaves room for two characters and the text
    // breaks at the space.
    EXPECT_EQ(Window()->CalcHintRect(26, QStringLiteral("ab cd")), QRect(0, 0, 26, 32));
    Window()->SetLines(2, 4);
    EXPECT_EQ(Window()->CalcHintRect(1000, QString()), QRect(0, 0, 110 + 6, 3 * LineHeight()));
    Window()->SetLines(58, 70); // only lines that exist
    EXPECT_EQ(Window()->CalcHintRect(1000, QString()).height(), 2 * LineHeight());
    Window()->ClearContent();
    Memo->HintProps()->SetFormated(true);
    EXPECT_EQ(Window()->CalcHintRect(1000, QStringLiteral("ab\\T\\c\nd")), QRect(0, 0, 20 + 8 + 10 + 8 + 6, 32));
    // Measuring a formatted text builds the renderer, which stays until ClearContent drops it.
    ASSERT_NE(Window()->Render(), nullptr);
    EXPECT_EQ(Window()->Render()->GetCount(), 2);
    // A word with no place to break does not widen the window past the given limit.
    EXPECT_EQ(Window()->CalcHintRect(20, QStringLiteral("abcdef")).width(), 20);
    // A picture of the hint settings' image list takes its room in a formatted hint.
    TImageList images(12, 12);
    Memo->HintProps()->SetImages(&images);
    const int withImage = Window()->CalcHintRect(1000, QStringLiteral("\\I0\\ab")).width();
    Memo->HintProps()->SetImages(nullptr);
    // The same text is measured with and without the list, so the difference is the picture's 12
    // pixels and a gap of 2. Taking the list out again also matters because it is a local of this
    // test, while the control outlives it.
    EXPECT_EQ(withImage - Window()->CalcHintRect(1000, QStringLiteral("\\I0\\ab")).width(), 12 + 2);
    Window()->ClearContent();
    EXPECT_EQ(Window()->Render(), nullptr);
    // MaxWidth 0: the control's text width.
    Memo->HintProps()->SetFormated(false);
    const int textWidth = View()->width() - Memo->TextLeft();
    EXPECT_EQ(Window()->CalcHintRect(0, QString(200, u'x')).width(), textWidth);
}

TEST_F(Hints, DraggingTheThumbShowsTheTopLine)
{
    QScrollBar *bar = Memo->verticalScrollBar();
    ASSERT_TRUE(memotest::WaitFor([bar] { return bar->maximum() > 10; }, 5000));
    QCursor::setPos(View()->mapToGlobal(QPoint(10, 77)));
    // The position is read back and not taken from the call above, so the check holds wherever the
    // cursor really landed.
    const int mouseY = QCursor::pos().y();
    // The press opens the drag and the release ends it; value changes in between move the top line
    // and renew the hint.
    emit bar->sliderPressed();
    bar->setValue(12);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Memo->TopLine(), 12);
    // TopLine counts from 0 and the hint from 1.
    EXPECT_EQ(Window()->Text(), QStringLiteral("Line: 13"));
    EXPECT_EQ(Window()->geometry().right() + 1, Memo->mapToGlobal(QPoint(Memo->width(), 0)).x());
    EXPECT_EQ(Window()->geometry().top(), mouseY);
    EXPECT_EQ(Window()->width(), 80 + 6);
    // No time limit is running; this hint stays until the thumb is released.
    EXPECT_FALSE(Timer()->isActive());
    bar->setValue(20);
    EXPECT_EQ(Window()->Text(), QStringLiteral("Line: 21"));
    emit bar->sliderReleased();
    EXPECT_FALSE(Showing());

    Memo->HintProps()->SetShowHints(THintProps::shGutter);
    emit bar->sliderPressed();
    bar->setValue(5);
    // The drag still scrolls without shScroll, but no hint comes with it.
    EXPECT_FALSE(Showing());
    emit bar->sliderReleased();
}

} // namespace
