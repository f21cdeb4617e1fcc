// The popup mechanism: placement on the monitors, and a popup on a real editor shown offscreen
// that keeps the focus in the editor and closes as a user expects.

#include "InputTestSupport.h"

#include "vxCommands.h"
#include "vxPopupCtrl.h"

#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// One call of CalcPopupBounds: what goes in, whether a place is found, and where. Result is
// compared only if Placed is true.
struct PlaceCase {
    const char *Name;
    TLayoutSide Side;
    QRect Anchor;
    QSize Size;
    TSizeConstraints Constraints;
    QList<QRect> Monitors;
    bool Placed;
    QRect Result;
};

TEST(CalcPopupBounds, PlacesFlipsAndClamps)
{
    // The second monitor is lower than the first, so a popup near its bottom shows whether the
    // limits come from the monitor that holds the anchor.
    const QList<QRect> one{QRect(0, 0, 1000, 800)};
    const QList<QRect> two{QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
    // Near the bottom, 700 + 16 + 150 = 866 passes 800, so the popup flips to 700 - 150 = 550. At
    // the right edge 900 + 200 is too far and the left side moves back to 800. On the second
    // monitor both happen, against 600 and 1800: 500 - 150 = 350 and 1800 - 200 = 1600. The
    // constraints are least and greatest width, then least and greatest height, with 0 for no
    // limit: 500 x 20 becomes 300 x 40.
    const PlaceCase cases[] = {
        {"below", lsBottom, QRect(100, 100, 10, 16), QSize(200, 150), {}, one, true, QRect(100, 116, 200, 150)},
        {"flips above near the bottom", lsBottom, QRect(100, 700, 10, 16), QSize(200, 150), {}, one, true,
         QRect(100, 550, 200, 150)},
        {"fits neither: stays below", lsBottom, QRect(100, 100, 10, 16), QSize(200, 750), {}, one, true,
         QRect(100, 116, 200, 750)},
        {"above flips below near the top", lsTop, QRect(100, 50, 10, 16), QSize(200, 150), {}, one, true,
         QRect(100, 66, 200, 150)},
        {"above", lsTop, QRect(100, 400, 10, 16), QSize(200, 150), {}, one, true, QRect(100, 250, 200, 150)},
        {"moved left at the right edge", lsBottom, QRect(900, 100, 10, 16), QSize(200, 150), {}, one, true,
         QRect(800, 116, 200, 150)},
        {"never past the left edge", lsBottom, QRect(900, 100, 10, 16), QSize(1200, 150), {}, one, true,
         QRect(0, 116, 1200, 150)},
        {"right", lsRight, QRect(100, 100, 50, 16), QSize(200, 150), {}, one, true, QRect(150, 100, 200, 150)},
        {"right flips left", lsRight, QRect(850, 100, 50, 16), QSize(200, 150), {}, one, true, QRect(650, 100, 200, 150)},
        {"left flips right", lsLeft, QRect(100, 100, 50, 16), QSize(200, 150), {}, one, true, QRect(150, 100, 200, 150)},
        {"left", lsLeft, QRect(500, 100, 50, 16), QSize(200, 150), {}, one, true, QRect(300, 100, 200, 150)},
        {"second monitor", lsBottom, QRect(1700, 500, 10, 16), QSize(200, 150), {}, two, true,
         QRect(1600, 350, 200, 150)},
        {"constraints clamp", lsBottom, QRect(100, 100, 10, 16), QSize(500, 20), {0, 300, 40, 0}, one, true,
         QRect(100, 116, 300, 40)},
        {"empty size fails", lsBottom, QRect(100, 100, 10, 16), QSize(0, 150), {}, one, false, QRect()},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QRect result;
        // The callback ignores the width limit it is offered and returns the row's size, so even a
        // popup wider than the monitor reaches the placement.
        const bool placed = CalcPopupBounds(c.Constraints, c.Side, 150, result, c.Anchor,
                                            [&](int) { return c.Size; }, c.Monitors);
        EXPECT_EQ(placed, c.Placed);
        if (placed) {
            EXPECT_EQ(result, c.Result);
        }
    }
}

TEST(CalcPopupBounds, TheWidthLimitIsTheRoomBesideTheAnchor)
{
    const QList<QRect> one{QRect(0, 0, 1000, 800)};
    // A value no limit can have, so a callback that is not called shows up in the first check.
    int asked = -1;
    const auto size = [&](int Limit) {
        asked = Limit;
        return QSize(10, 10);
    };
    QRect result;
    // The room runs from the anchor's left side to the monitor's edge: 1000 - 700 = 300.
    CalcPopupBounds({}, lsBottom, 150, result, QRect(700, 10, 10, 10), size, one);
    EXPECT_EQ(asked, 300);
    // Only 50 pixels are left here, so the limit is raised to the 150 passed as the third
    // argument.
    CalcPopupBounds({}, lsBottom, 150, result, QRect(950, 10, 10, 10), size, one);
    EXPECT_EQ(asked, 150);
    // The greatest width of 120 in the constraints wins over the 300 pixels of room.
    CalcPopupBounds({0, 120, 0, 0}, lsBottom, 150, result, QRect(700, 10, 10, 10), size, one);
    EXPECT_EQ(asked, 120);
    // Right of the anchor are 1000 - 800 = 200 pixels, less than the least width of 400; the limit
    // is then the 700 on its left.
    CalcPopupBounds({400, 0, 0, 0}, lsRight, 150, result, QRect(700, 10, 100, 10), size, one);
    EXPECT_EQ(asked, 700);
}

// A plain popup with a two-row list, attached to an editor with three short lines. Tests open it
// through Show() and work on the editor, the list or the container window.
class Popups : public inputtest::ShownMemo {
protected:
    void SetUp() override
    {
        ShownMemo::SetUp();
        Text("one\ntwo\nthree\n");
        Popup = new TSyntMemoPopup(&Window);
        List = new QListWidget;
        List->addItems({QStringLiteral("alpha"), QStringLiteral("beta")});
        Popup->SetControl(List);
        Popup->SetSyntMemo(Memo);
    }
    // Caret and popup share one position, between "t" and "w" of "two". A failed ASSERT here ends
    // only this helper, and the calling test goes on.
    void Show()
    {
        Memo->SetCaretPos(QPoint(1, 1));
        Popup->ShowAtPos(QPoint(1, 1));
        ASSERT_TRUE(Popup->IsShowing());
    }
    QWidget *Container() { return Popup->Container(); }

    TSyntMemoPopup *Popup = nullptr;
    QListWidget *List = nullptr;
};

TEST_F(Popups, ShowsBelowTheCaretAndKeepsTheFocusInTheEditor)
{
    Show();
    EXPECT_TRUE(Container()->isWindow());
    // The caret's pixel position is relative to the view; the anchor and the container's geometry
    // are in screen coordinates, so it has to be mapped first.
    const QPoint caret = View()->mapToGlobal(Memo->CaretPosToPixel(QPoint(1, 1)));
    EXPECT_EQ(Popup->Anchor().topLeft(), caret);
    EXPECT_EQ(Container()->geometry().top(), caret.y() + Memo->GetSubLineHeightAt(QPoint(1, 1)));
    EXPECT_TRUE(Memo->hasFocus());
    // The container is a window of its own, and a click in it could take the focus along. Pending
    // events are handled before the checks, so that a late change of focus would be noticed.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_TRUE(Memo->hasFocus());
    // Typing goes on in the editor.
    QTest::keyClick(Memo, Qt::Key_X);
    // The x lands at the caret in "two": this popup leaves ordinary keys to the editor and stays
    // open while the text changes.
    EXPECT_EQ(Text(), QStringLiteral("one\ntxwo\nthree\n"));
    EXPECT_TRUE(Popup->IsShowing());
}

TEST_F(Popups, EscapeClickWheelAndFocusChangeClose)
{
    // Gets one entry for each closing, so its size also shows that no way of closing is reported
    // twice.
    QList<bool> accepted;
    Popup->OnCloseUp = [&](QObject *, bool &Accept) { accepted << Accept; };
    Show();
    QTest::keyClick(Memo, Qt::Key_Escape);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("one\ntwo\nthree\n"));
    EXPECT_EQ(accepted, QList<bool>{false});

    Show();
    // The click closes the popup and still reaches the editor, which moves its caret to the third
    // line.
    QTest::mouseClick(View(), Qt::LeftButton, {}, At(0, 2));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Memo->CaretPos(), QPoint(0, 2));

    Show();
    // One notch downwards, sent straight to the view; sendEvent returns after the event is
    // handled, so the check can follow at once.
    QWheelEvent wheel(QPointF(At(0, 0)), QPointF(View()->mapToGlobal(At(0, 0))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View(), &wheel);
    EXPECT_FALSE(Popup->IsShowing());

    Show();
    Next->setFocus();
    ASSERT_TRUE(memotest::WaitFor([this] { return Next->hasFocus(); }, 5000));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_TRUE(Next->hasFocus()) << "closing gives no focus back to the editor then";
    // Escape, click, wheel and change of focus: one closing each.
    EXPECT_EQ(accepted.size(), 4);

    // The focus leaving every widget (the application deactivated) closes it too.
    Memo->setFocus();
    // The focus has to be back in the editor before the popup opens, or there would be no loss of
    // focus to react to.
    ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    Show();
    // Asks the application which widget has the focus: hasFocus() of the editor can also be true
    // through a focus proxy, and clearFocus() has to act on the real holder.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    focused->clearFocus();
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(accepted.size(), 5);

    // No filter is left: keys reach the editor as before.
    Memo->setFocus();
    ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    Memo->SetCaretPos(QPoint(0, 0));
    QTest::keyClick(Memo, Qt::Key_Escape);
    QTest::keyClick(Memo, Qt::Key_Z);
    EXPECT_EQ(Text(), QStringLiteral("zone\ntwo\nthree\n"));
}

TEST_F(Popups, CloseUpCanChangeAcceptAndDoCloseUpGetsIt)
{
    // Keeps the value that arrives in DoCloseUp, to compare it with the one given to CloseUp.
    struct Recording : TSyntMemoPopup {
        using TSyntMemoPopup::TSyntMemoPopup;
        QList<bool> Got;
        void DoCloseUp(bool Accept) override { Got << Accept; }
    };
    auto *popup = new Recording(&Window);
    popup->SetControl(new QLabel(QStringLiteral("x")));
    popup->SetSyntMemo(Memo);
    // Accept is a reference and the event runs before DoCloseUp, so the flipped value arrives
    // there: true, false given becomes false, true received.
    popup->OnCloseUp = [](QObject *, bool &Accept) { Accept = !Accept; };
    popup->ShowAtPos(QPoint(0, 0));
    ASSERT_TRUE(popup->IsShowing());
    popup->CloseUp(true);
    popup->ShowAtPos(QPoint(0, 0));
    popup->CloseUp(false);
    EXPECT_EQ(popup->Got, (QList<bool>{false, true}));
    // Closing a hidden popup does nothing.
    popup->CloseUp(true);
    EXPECT_EQ(popup->Got.size(), 2);
}

TEST_F(Popups, ExtraControlsCloseOnClickWhenTheySaySo)
{
    TvxControlItem *item = Popup->Controls()->Add();
    // The item creates its control from a class name; the name "TStatusBar" yields a QStatusBar
    // placed in the popup's container.
    item->SetControlClass(QStringLiteral("TStatusBar"));
    item->SetAlign(TvxControlItem::alBottom);
    ASSERT_NE(qobject_cast<QStatusBar *>(item->Control()), nullptr);
    EXPECT_EQ(item->ControlClass(), QStringLiteral("TStatusBar"));
    EXPECT_EQ(item->DisplayName(), QStringLiteral("TStatusBar (Bottom)"));
    EXPECT_EQ(item->Control()->parentWidget(), Container());

    // Closing is decided for each item: the same click leaves the popup and the editor's focus
    // alone first, and closes the popup after the change.
    item->SetCloseOnClick(false);
    Show();
    QTest::mouseClick(item->Control(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_TRUE(Memo->hasFocus());
    item->SetCloseOnClick(true);
    QTest::mouseClick(item->Control(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(Popup->IsShowing());

    TvxControlItem *none = Popup->Controls()->Add();
    EXPECT_EQ(none->DisplayName(), QStringLiteral("[None]"));
    EXPECT_EQ(none->ControlClass(), QString());
    // Class names are matched with their case: "tlabel" is refused by an exception, and
    // ADD_FAILURE is reached only if none is thrown. The item stays usable, as "TLabel" shows
    // afterwards.
    try {
        none->SetControlClass(QStringLiteral("tlabel"));
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Popup control class tlabel is not registered"));
    }
    none->SetControlClass(QStringLiteral("TLabel"));
    EXPECT_NE(qobject_cast<QLabel *>(none->Control()), nullptr);
}

// The hint needs three things to be visible: its popup open, Active set and a text that is not
// empty. The test takes each of them away in turn.
TEST_F(Popups, TheToolHintShowsOnlyWithItsPopup)
{
    TvxToolHint *hint = Popup->ToolHint();
    EXPECT_EQ(hint->objectName(), QStringLiteral("Hint"));
    hint->SetText(QStringLiteral("about alpha"));
    Show();
    EXPECT_FALSE(hint->isVisible()) << "not active";
    hint->SetActive(true);
    hint->UpdateHint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->isWindow());
    // right() of a QRect is the last column inside it, so one more is the first column beside the
    // popup: the hint touches it without a gap.
    EXPECT_EQ(hint->geometry().left(), Container()->geometry().right() + 1);
    // An empty text hides the hint at once, with no call of UpdateHint.
    hint->SetText(QString());
    EXPECT_FALSE(hint->isVisible());
    hint->SetText(QStringLiteral("\\S0\\about\\T\\beta"));
    hint->SetFormatted(true);
    EXPECT_TRUE(hint->isVisible());
    Popup->CloseUp(false);
    EXPECT_FALSE(hint->isVisible());
    hint->UpdateHint();
    EXPECT_FALSE(hint->isVisible()) << "the popup is hidden";

    try {
        // The constructor checks its owner's type and throws for a plain QObject, so the failure
        // line is reached only if the check is gone.
        QObject plain;
        TvxToolHint stray(&plain);
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Owner of TvxToolHint must be of type TPopupControl"));
    }
}

TEST_F(Popups, ThePluginFollowsTheEditorAndAnswersItsCommand)
{
    // Counts the calls of DoExecute and answers as told, which separates whether the command
    // arrived from what the popup makes of it.
    struct Opening : TSyntMemoPopup {
        using TSyntMemoPopup::TSyntMemoPopup;
        bool Answer = true;
        int Executed = 0;
        bool DoExecute() override
        {
            ++Executed;
            return Answer;
        }
    };
    auto *popup = new Opening(&Window);
    popup->SetCommandID(700);
    popup->SetSyntMemo(Memo);
    // Starts as true, so the false after a foreign command has to be written by the hook itself.
    bool handled = true;
    popup->BeforeCommand(5, QVariant(), handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(popup->Executed, 0);
    popup->BeforeCommand(700, QVariant(), handled);
    EXPECT_TRUE(handled);
    // The flag follows the answer of DoExecute. The count of 2 below shows that command 5 never
    // got that far.
    popup->Answer = false;
    popup->BeforeCommand(700, QVariant(), handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(popup->Executed, 2);
    bool enabled = false;
    popup->CommandEnabled(700, QVariant(), enabled);
    EXPECT_TRUE(enabled);
    enabled = false;
    popup->CommandEnabled(5, QVariant(), enabled);
    EXPECT_FALSE(enabled);

    // Through the editor: the command reaches the popup's hook.
    popup->Answer = true;
    Memo->ExecuteCommand(cmdCompletion);
    EXPECT_EQ(popup->Executed, 3);

    // After the switch the first editor's command no longer reaches the popup and the count stays
    // at 3; only the new editor's command raises it to 4.
    TSyntaxMemo other;
    popup->SetSyntMemo(&other);
    Memo->ExecuteCommand(cmdCompletion);
    EXPECT_EQ(popup->Executed, 3);
    other.ExecuteCommand(cmdCompletion);
    EXPECT_EQ(popup->Executed, 4);
    // The popup belongs to Window and lives on after the test body, while the second editor ends
    // with it, so the two are parted here.
    popup->SetSyntMemo(nullptr);
    EXPECT_EQ(popup->SyntMemo(), nullptr);
}

} // namespace
