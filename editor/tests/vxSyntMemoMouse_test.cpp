// The mouse on the shown editor, at pixels the control itself gives for caret positions: clicks,
// Shift+clicks and drags in the three selection modes, double and triple clicks, presses inside
// the selection with soDragText, right clicks, the drag-scroll tick, the gutter, the pointer, and
// block staples dragged with Ctrl.

#include "InputTestSupport.h"

#include "vxGutter.h"
#include "vxTextMargins.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include "Clock.h"

#include <QMouseEvent>

using inputtest::ShownMemo;

namespace {

// Fixture for the mouse tests. SetUp loads four short lines into the shown editor, and the tests
// turn caret positions into pixels with At, send events to View and then read caret, selection and
// pointer back from Memo. Drag plays a whole press, move and release; Hover sends a single move
// with no button down. Columns and texts in the expectations refer to the lines loaded here unless
// a test loads its own.
class SyntMemoMouse : public ShownMemo {
protected:
    void SetUp() override
    {
        // Must come first: the lines below already use the editor that the base fixture provides.
        ShownMemo::SetUp();
        // Presses inside the selection start a drag only where a test asks for it.
        Memo->SetOptions(Memo->Options() & ~soDragText);
        Text("alpha beta gamma\r\nsecond line here\r\nthird\r\nfourth line\r\n");
    }
    // Presses at From, moves to To and releases there. The modifiers go with the press and the
    // release, not with the moves. Halfway adds a move to the midpoint; pass false when the
    // midpoint would lie over text that the drag must not touch, as in the drags into the gutter.
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, bool Halfway = true)
    {
        QTest::mousePress(View(), Qt::LeftButton, Modifiers, From);
        if (Halfway)
            QTest::mouseMove(View(), (From + To) / 2);
        QTest::mouseMove(View(), To);
        QTest::mouseRelease(View(), Qt::LeftButton, Modifiers, To);
    }
    void Hover(QPoint Pt, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        // Built by hand because QTest::mouseMove takes no modifiers. sendEvent returns after the
        // event has been handled, so the pointer shape can be checked straight away.
        QMouseEvent move(QEvent::MouseMove, Pt, View()->mapToGlobal(Pt), Qt::NoButton, Qt::NoButton, Modifiers);
        QApplication::sendEvent(View(), &move);
    }
    int Offset(int Column, int Line) { return Memo->CaretToPos(QPoint(Column, Line)); }
    QString Selected() { return Memo->GetSelText(); }
};

TEST_F(SyntMemoMouse, ClickShiftClickAndDrag)
{
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(3, 1));
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 1));
    EXPECT_FALSE(Memo->HasSelection());

    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, At(2, 2));
    EXPECT_EQ(Memo->CaretPos(), QPoint(2, 2));
    EXPECT_EQ(Selected(), QStringLiteral("ond line here\r\nth"));

    // The press starts a new anchor and so replaces the selection made with Shift: the result
    // begins at "beta", not at the old anchor.
    Drag(At(6, 0), At(4, 1));
    EXPECT_EQ(Memo->CaretPos(), QPoint(4, 1));
    // A plain drag leaves the mode at msNone although text is selected, so HasSelection or the
    // length tells whether there is a selection, not the mode.
    EXPECT_EQ(Memo->SelectionMode(), msNone);
    EXPECT_EQ(Selected(), QStringLiteral("beta gamma\r\nseco"));
    EXPECT_FALSE(Memo->MouseSelecting());
}

TEST_F(SyntMemoMouse, ModifiersChooseTheSelectionMode)
{
    Memo->SetOptions(Memo->Options() | soEnableBlockSel);
    Drag(At(1, 0), At(4, 2), Qt::AltModifier);
    EXPECT_EQ(Memo->SelectionMode(), msColumn);
    // QRect built from two points keeps the second as its bottom right corner, so right() is the
    // caret column 4 itself. Its width() would be 4, one more than the three columns between 1 and
    // 4.
    EXPECT_EQ(Memo->SelRect(), QRect(QPoint(1, 0), QPoint(4, 2)));

    Drag(At(1, 0), At(2, 1), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Memo->SelectionMode(), msLine);
    EXPECT_EQ(Memo->SelStart(), 0);
    EXPECT_EQ(Memo->SelLength(), Offset(0, 1));

    Memo->SetOptions(Memo->Options() & ~soEnableBlockSel);
    Drag(At(1, 0), At(4, 2), Qt::AltModifier);
    EXPECT_NE(Memo->SelectionMode(), msColumn);
    EXPECT_EQ(Memo->SelStart(), 1);
    EXPECT_EQ(Memo->SelLength(), Offset(4, 2) - 1);

    // The handler receives the mode by reference and has the last word: a drag without any
    // modifier becomes a line selection.
    Memo->SetOnGetMouseSelMode(TMethod(QStringLiteral("Mode"), std::function<TGetMouseSelMode>(
                                                                    [](TCustomSyntaxMemo *, Qt::KeyboardModifiers, TSyntSelectionMode &Mode) { Mode = msLine; })));
    Drag(At(3, 1), At(3, 2));
    EXPECT_EQ(Memo->SelectionMode(), msLine);
    EXPECT_EQ(Memo->SelStart(), Offset(0, 1));
    EXPECT_EQ(Memo->SelLength(), Offset(0, 2) - Offset(0, 1));
}

TEST_F(SyntMemoMouse, DoubleAndTripleClicks)
{
    // Time stands still on this clock unless the test advances it, so what counts as a third click
    // does not depend on how fast the test runs. The guard keeps it installed until the end of the
    // test.
    platform::TTestClock clock(5000);
    platform::TClockGuard guard(clock);
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(7, 0));
    EXPECT_EQ(Selected(), QStringLiteral("beta"));
    // The caret goes to the end of the word, 6 + 4 = column 10, not to the clicked column 7.
    EXPECT_EQ(Memo->CaretPos(), QPoint(10, 0));

    // A third click soon after selects the line.
    clock.Advance(100);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(7, 0));
    EXPECT_EQ(Selected(), QStringLiteral("alpha beta gamma\r\n"));

    // Later, a click is a click again.
    clock.Advance(5000);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(2, 1));
    EXPECT_FALSE(Memo->HasSelection());

    Memo->SetOptions(Memo->Options() | soDoubleClickLine);
    // With soDoubleClickLine two clicks are enough for the whole line, and its line end is
    // selected with it.
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(2, 2));
    EXPECT_EQ(Selected(), QStringLiteral("third\r\n"));
}

// OnClick follows a left press and release; OnDblClick a left double click, before the word is
// selected; the right button tells neither.
TEST_F(SyntMemoMouse, ClicksAndDoubleClicksAreTold)
{
    platform::TTestClock clock(5000);
    platform::TClockGuard guard(clock);
    QStringList told;
    Memo->SetOnClick(TMethod(QStringLiteral("Click"), std::function<TMemoNotifyEvent>(
        [&told](TCustomSyntaxMemo *) { told << QStringLiteral("click"); })));
    Memo->SetOnDblClick(TMethod(QStringLiteral("DblClick"), std::function<TMemoNotifyEvent>(
        [&told, this](TCustomSyntaxMemo *) { told << QStringLiteral("double:") + Selected(); })));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(2, 1));
    EXPECT_EQ(told, QStringList{QStringLiteral("click")});
    told.clear();
    // Moves the clock well on, so that the next press is not taken for a further click of the same
    // series.
    clock.Advance(5000);
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, At(2, 1));
    EXPECT_TRUE(told.isEmpty());
    clock.Advance(5000);
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(7, 0));
    // Looks for the entry instead of comparing the whole list, so click entries told along with
    // the double click do not matter.
    EXPECT_TRUE(told.contains(QStringLiteral("double:"))) << told.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Selected(), QStringLiteral("beta"));
}

TEST_F(SyntMemoMouse, DoubleClickOnABlankAtALineEndGoesToTheNextLine)
{
    platform::TTestClock clock(5000);
    platform::TClockGuard guard(clock);
    Text("abc  \r\n\r\ndef");
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(4, 0));
    EXPECT_FALSE(Memo->HasSelection());
    // Column 4 is the second of the two trailing blanks. No word is selected, and the caret goes
    // to the end of that line, column 5.
    EXPECT_EQ(Memo->CaretPos(), QPoint(5, 0));
    clock.Advance(5000);
    QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, At(0, 1));
    EXPECT_FALSE(Memo->HasSelection());
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 2));
}

TEST_F(SyntMemoMouse, PressInsideTheSelectionWithDragText)
{
    Memo->SetOptions(Memo->Options() | soDragText);
    Memo->SetSelection(Offset(6, 0), 4);
    // A press inside the selection decides nothing yet: the selection must stay whole, because it
    // is the text a drag would carry. What it meant is settled by the release.
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, At(7, 0));
    EXPECT_TRUE(Memo->DragPending());
    EXPECT_EQ(Selected(), QStringLiteral("beta"));
    // No drag came of it: the release is a click.
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, At(7, 0));
    EXPECT_FALSE(Memo->DragPending());
    EXPECT_FALSE(Memo->HasSelection());
    EXPECT_EQ(Memo->CaretPos(), QPoint(7, 0));

    // With Shift the selection is extended instead.
    Memo->SetCaretPos(QPoint(6, 0));
    Memo->SetSelection(Offset(6, 0), 4);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, At(8, 0));
    EXPECT_FALSE(Memo->DragPending());
    // The anchor is the start of the selection, offset 6, so extending to column 8 shortens "beta"
    // to "be".
    EXPECT_EQ(Selected(), QStringLiteral("be"));
}

TEST_F(SyntMemoMouse, RightClickMovesTheCaretOutsideTheSelection)
{
    Memo->SetSelection(Offset(6, 0), 4);
    Memo->SetOptionsEx(Memo->OptionsEx() & ~soRightClickMoveCaret);
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, At(2, 1));
    // Column 10 is where SetSelection left the caret, at the end of the four characters from
    // offset 6. The right click did not move it.
    EXPECT_EQ(Memo->CaretPos(), QPoint(10, 0));
    Memo->SetOptionsEx(Memo->OptionsEx() | soRightClickMoveCaret);
    // With the option on, a right click inside the selection still changes nothing, so a command
    // chosen afterwards can act on the selected text.
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, At(7, 0));
    EXPECT_EQ(Memo->CaretPos(), QPoint(10, 0));
    EXPECT_EQ(Selected(), QStringLiteral("beta"));
    QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, At(2, 1));
    EXPECT_EQ(Memo->CaretPos(), QPoint(2, 1));
    EXPECT_FALSE(Memo->HasSelection());
}

TEST_F(SyntMemoMouse, DragScrollTickBelowTheTextScrollsAndExtends)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    Memo->GetLines()->SetTextStr(text);
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, At(1, 0));
    // Eight pixels under the bottom edge of the view, at the column of the press.
    const QPoint below(At(1, 0).x(), View()->height() + 8);
    QTest::mouseMove(View(), below);
    EXPECT_EQ(Memo->TopLine(), 0);
    // The test calls the tick itself instead of waiting for a timer. The move alone must not have
    // scrolled, which the check before this line shows.
    Memo->DragScrollTick();
    EXPECT_GT(Memo->TopLine(), 0);
    const int first = Memo->CaretPos().y();
    EXPECT_GE(first, Memo->TopLine());
    Memo->DragScrollTick();
    // Compared with the previous caret line, not with a fixed number, so the test holds whatever
    // number of lines a tick scrolls.
    EXPECT_GT(Memo->CaretPos().y(), first);
    EXPECT_EQ(Memo->SelStart(), 1);
    // The anchor stays at offset 1 while the view scrolls, so the selection is the caret's offset
    // less 1.
    EXPECT_EQ(Memo->SelLength(), Memo->GetCaretOffset() - 1);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, below);
}

TEST_F(SyntMemoMouse, GutterMovesTheCaretOnlyWhereAllowed)
{
    // The gutter clicks below use x = 4, which must fall clearly left of the text.
    ASSERT_GT(Memo->TextLeft(), 8);
    int gutterClicks = 0;
    int clickedLine = -1;
    Memo->SetOnGutterClick(TMethod(QStringLiteral("Gutter"), std::function<TGutterClickEvent>(
                                                                 [&](TCustomSyntaxMemo *, int Line, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
                                                                     ++gutterClicks;
                                                                     clickedLine = Line;
                                                                 })));
    const QPoint gutter(4, At(0, 2).y());
    Memo->SetCaretPos(QPoint(3, 0));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, gutter);
    EXPECT_EQ(gutterClicks, 1);
    EXPECT_EQ(clickedLine, 2);
    EXPECT_EQ(Memo->CaretPos(), QPoint(3, 0));

    // A selection dragged into the gutter stops there without MouseMoveCaret.
    Drag(At(4, 0), gutter, Qt::NoModifier, false);
    EXPECT_EQ(Memo->CaretPos(), QPoint(4, 0));

    Memo->Gutter()->SetMouseMoveCaret(true);
    Drag(At(4, 0), gutter, Qt::NoModifier, false);
    // With MouseMoveCaret a point in the gutter stands for column 0 of the line beside it.
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 2));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(4, At(0, 1).y()));
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 1));
    // Only the two clicks that began in the gutter count. The two drags that were released over it
    // told nothing.
    EXPECT_EQ(gutterClicks, 2);
}

TEST_F(SyntMemoMouse, PointerShapes)
{
    Hover(At(2, 1));
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);

    Memo->SetSelection(Offset(6, 0), 4);
    Hover(At(7, 0));
    // Inside the selection, but soDragText is off, so there is nothing to drag and the text
    // pointer stays.
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
    Memo->SetOptions(Memo->Options() | soDragText);
    Hover(At(7, 0));
    EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor);
    Hover(At(2, 1));
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
    // Read-only text cannot be dragged away, so the arrow goes although the selection and
    // soDragText are unchanged.
    Memo->SetReadOnly(true);
    Hover(At(7, 0));
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
    Memo->SetReadOnly(false);

    TvxTextMargin *margin = Memo->TextMargins()->Add();
    margin->SetPosition(20);
    // Position 20 at ten pixels a column is 200 pixels right of the text's left edge. The extra
    // pixel shows that the pointer need not hit the line exactly.
    const QPoint onMargin(Memo->TextLeft() + 200 + 1, At(0, 1).y());
    Hover(onMargin);
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
    Hover(onMargin, Qt::ControlModifier);
    EXPECT_EQ(View()->cursor().shape(), Qt::SplitHCursor);
    // A hidden margin must not be found by the pointer, even with Ctrl held.
    margin->SetVisible(false);
    Hover(onMargin, Qt::ControlModifier);
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
}

} // namespace

// ---- The block staple drag ----

class SyntMemoStapleDrag : public SyntMemoMouse {
protected:
    synttest::ShippedLibrary Library;
    const QString Source = QStringLiteral("<?php\nfunction f() {\n    if ($a) {\n        $b = 1;\n    }\n}\n");

    void SetUp() override
    {
        SyntMemoMouse::SetUp();
        TLibSyntAnalyzer *php = Library.LexerByCaption(QStringLiteral("PHP"));
        ASSERT_NE(php, nullptr);
        Memo->SetSyntaxAnalyzer(php);
        Memo->GetLines()->SetTextStr(Source);
        TClientSyntAnalyzer *client = Memo->GetClientAnalyzer();
        ASSERT_NE(client, nullptr);
        // The staple belongs to a block that the analysis finds, so the analysis is brought to its
        // end before a test begins. The wait covers the finishing thread, and processEvents then
        // lets the main thread handle what has been queued meanwhile.
        client->CompleteAnalysis();
        ASSERT_TRUE(memotest::WaitFor([client] { return !client->FinishThreadRunning(); }));
        QCoreApplication::processEvents();
    }
    // Takes the lexer off the editor while Library still exists. Library is a member of this class
    // and is destroyed before the base part of the fixture.
    void TearDown() override { Memo->SetSyntaxAnalyzer(nullptr); }
    // On the staple of the if block (indent 4, drawn StapleOffset left of it) at a line inside it.
    QPoint OnStaple() { return QPoint(Memo->TextLeft() + 4 * 10 - Memo->StapleOffset(), At(0, 3).y()); }
};

TEST_F(SyntMemoStapleDrag, CtrlDragIndentsTheBlockByTheColumnsMovedInOneUndoStep)
{
    Hover(OnStaple());
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor);
    Hover(OnStaple(), Qt::ControlModifier);
    EXPECT_EQ(View()->cursor().shape(), Qt::SplitHCursor);
    Hover(OnStaple() + QPoint(3, 0), Qt::ControlModifier);
    EXPECT_EQ(View()->cursor().shape(), Qt::IBeamCursor) << "only within a pixel of the staple";

    // Kept to show later that a press on the staple does not also act as a click in the text.
    const QPoint caret = Memo->CaretPos();
    QTest::mousePress(View(), Qt::LeftButton, Qt::ControlModifier, OnStaple());
    EXPECT_EQ(View()->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseMove(View(), OnStaple() + QPoint(20, 0));
    EXPECT_EQ(View()->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(Text(), Source) << "nothing changes before the drop";
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::ControlModifier, OnStaple() + QPoint(4 * 10 + 3, 0));
    EXPECT_EQ(Text(), QStringLiteral("<?php\nfunction f() {\n        if ($a) {\n            $b = 1;\n        }\n}\n"));
    EXPECT_EQ(Memo->CaretPos(), caret) << "the press took the staple, not the caret";
    EXPECT_FALSE(Memo->HasSelection());

    Memo->Undo();
    EXPECT_EQ(Text(), Source) << "one undo step";

    // Dropped to the left, the block moves back as far as its least indented line allows.
    QTest::mousePress(View(), Qt::LeftButton, Qt::ControlModifier, OnStaple());
    // Six columns to the left are asked for, but the least indented line has only four. The whole
    // block moves by four, to 0, 4, 0, so its inner indentation is kept. No move is sent in
    // between: the place of the release decides.
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::ControlModifier, OnStaple() - QPoint(6 * 10, 0));
    EXPECT_EQ(Text(), QStringLiteral("<?php\nfunction f() {\nif ($a) {\n    $b = 1;\n}\n}\n"));
}

TEST_F(SyntMemoStapleDrag, WithoutCtrlThePressSelectsText)
{
    // The same spot without Ctrl is ordinary text. The drag covers 40 pixels, four columns from
    // column 4 to column 8, which are blanks in front of $b.
    Drag(OnStaple() + QPoint(2, 0), OnStaple() + QPoint(2 + 4 * 10, 0));
    EXPECT_EQ(Text(), Source);
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("    "));
    EXPECT_EQ(Memo->CaretPos(), QPoint(8, 3));
}
