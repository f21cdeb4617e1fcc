// The completion popup on a real editor shown offscreen: automatic opening after a trigger, the
// word start and filter, narrowing and sorting the entries, accepting with keys and the mouse,
// sizing, and the wheel.

#include "InputTestSupport.h"

#include "vxCommands.h"
#include "vxPopupCtrl.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "RecordingCanvas.h"
#include "StringList.h"
#include "vxComplRend.h"

#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Drives the completion popup against a shown editor with real key, mouse and wheel events. Typing
// a trigger starts a timer, and when it fires the popup fixes the start of the word at the caret,
// filters its entries by the text from there to the caret and shows the rest; the completion
// command does this without the delay. The keyboard focus stays in the editor, so keys go on being
// sent to it while the list narrows, accepts or closes. Most tests first set the entries, then the
// text, then the caret, because opening depends on all three.
class Completion : public inputtest::ShownMemo {
protected:
    // The base creates the window and the memo used here, so its SetUp has to run first. The short
    // delay keeps tests that wait for the timer fast.
    void SetUp() override
    {
        ShownMemo::SetUp();
        Popup = new TAutoCompletePopup(&Window);
        Popup->SetSyntMemo(Memo);
        Popup->SetDelay(10);
    }
    // Display lines belong to items by index. Without the second argument the display list is
    // emptied, so lines of an earlier Fill don't stay attached to new items.
    void Fill(const QStringList &Items, const QStringList &Display = {})
    {
        TStringList items;
        items.AddStrings(Items);
        Popup->SetItems(&items);
        TStringList display;
        display.AddStrings(Display);
        Popup->SetDisplayItems(&display);
    }
    // The item texts of the shown entries.
    QStringList Shown() const
    {
        // Count covers the entries that passed the filter, and GetItemText takes a row among
        // these, not an index into Items.
        QStringList shown;
        for (int i = 0; i < Popup->GetListBox()->Count(); ++i)
            shown << Popup->GetItemText(i);
        return shown;
    }
    QString Selected() const { return Popup->GetItemText(Popup->GetListBox()->ItemIndex()); }
    bool WaitShown() { return memotest::WaitFor([this] { return Popup->IsShowing(); }, 5000); }
    // Opens the list by the command with the caret at (Column, Line).
    void OpenAt(int Column, int Line)
    {
        // The caret is set first because the command takes the word to complete from it.
        Memo->SetCaretPos(QPoint(Column, Line));
        Memo->ExecuteCommand(cmdCompletion);
        // A failed ASSERT here leaves only this helper; the calling test goes on, so further
        // failures may follow from this one.
        ASSERT_TRUE(Popup->IsShowing());
    }
    QPoint RowCenter(int Row) const
    {
        // The result is in viewport coordinates, which is what Hover and the QTest mouse calls on
        // the viewport expect.
        TvxPopupListBox *list = Popup->GetListBox();
        return list->visualRect(list->model()->index(Row, 0)).center();
    }

    // The mouse moves over the list without a button.
    void Hover(QPoint Pos)
    {
        QWidget *viewport = Popup->GetListBox()->viewport();
        // The event carries no pressed button, so it is a plain hover and not a drag over the
        // rows.
        QMouseEvent move(QEvent::MouseMove, QPointF(Pos), QPointF(viewport->mapToGlobal(Pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }

    TAutoCompletePopup *Popup = nullptr;
};

TEST_F(Completion, TypingTheStartStringOpensTheListAfterTheDelay)
{
    Fill({QStringLiteral("_GET"), QStringLiteral("_POST"), QStringLiteral("_SERVER"), QStringLiteral("other")});
    Popup->SetStartString(QStringLiteral("$_"));
    // "x = " fills columns 0 to 3. The typed $ takes column 4 and the _ column 5, so the word
    // starts at 5 and the filter is "_", which drops "other".
    Text("x = \n");
    Memo->SetCaretPos(QPoint(4, 0));
    QTest::keyClicks(Memo, QStringLiteral("$_"));
    // Completing the trigger starts the timer but shows nothing yet; the word start and the filter
    // are already available during the delay.
    EXPECT_TRUE(Popup->Timer()->isActive());
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Popup->StartPos(), QPoint(5, 0)) << "the $ is no word character";
    QString filter;
    EXPECT_TRUE(Popup->GetFilterString(filter));
    EXPECT_EQ(filter, QStringLiteral("_"));
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("_GET"), QStringLiteral("_POST"), QStringLiteral("_SERVER")}));
    EXPECT_EQ(Selected(), QStringLiteral("_GET"));
    EXPECT_TRUE(Memo->hasFocus());

    // Typing narrows; Enter replaces the word and is not typed.
    QTest::keyClicks(Memo, QStringLiteral("s"));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("_SERVER")});
    QTest::keyClick(Memo, Qt::Key_Return);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("x = $_SERVER\n"));
}

TEST_F(Completion, OnlyATypedTriggerOpensTheList)
{
    Fill({QStringLiteral("_GET")});
    Popup->SetStartString(QStringLiteral("$_"));
    Text("\n");

    // A caret move before the timer fires cancels the opening.
    QTest::keyClicks(Memo, QStringLiteral("$_"));
    // Without a running timer the check after the caret move would prove nothing.
    ASSERT_TRUE(Popup->Timer()->isActive());
    QTest::keyClick(Memo, Qt::Key_Left);
    EXPECT_FALSE(Popup->Timer()->isActive());

    // A longer insertion that ends in the trigger, and a deletion, do not trigger.
    Memo->SetCaretPos(QPoint(0, 0));
    // The text now reads "ab$_$_" with the caret at column 4. The trigger stands before the caret,
    // but it came as one insertion of four characters and not from typing.
    Memo->InsertText(QStringLiteral("ab$_"));
    EXPECT_FALSE(Popup->Timer()->isActive());
    // Leaves "ab$" before the caret, so a single typed _ is enough to complete the trigger.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClicks(Memo, QStringLiteral("_"));
    EXPECT_TRUE(Popup->Timer()->isActive()) << "the typed _ completes the trigger";
    // Stopped by hand, so that a timer found running after the next Backspace could only have been
    // started by it.
    Popup->Timer()->stop();
    QTest::keyClick(Memo, Qt::Key_Backspace);
    EXPECT_FALSE(Popup->Timer()->isActive());

    // Off: nothing triggers.
    Popup->SetEnabled(false);
    QTest::keyClicks(Memo, QStringLiteral("_"));
    EXPECT_FALSE(Popup->Timer()->isActive());
    Popup->SetEnabled(true);

    // The timer shows the list only when the filter succeeds.
    bool accept = false;
    // The handler reads the outer variable by reference, so setting it to true further down
    // changes the answer without a new handler.
    Popup->OnGetFilterString = [&](TAutoCompletePopup *, QString &, bool &Accept) { Accept = accept; };
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClicks(Memo, QStringLiteral("_"));
    ASSERT_TRUE(Popup->Timer()->isActive());
    ASSERT_TRUE(memotest::WaitFor([this] { return !Popup->Timer()->isActive(); }, 5000));
    // The timer has stopped, but the list might still be about to appear; the extra wait keeps the
    // check from passing too early.
    QTest::qWait(20);
    EXPECT_FALSE(Popup->IsShowing());
    accept = true;
    // The trigger reacts to the keystroke that completes it, so the _ is removed and typed again
    // for another try.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClicks(Memo, QStringLiteral("_"));
    EXPECT_TRUE(WaitShown());
}

TEST_F(Completion, AnExpressionMatchingBackwardsAtTheInsertionTriggers)
{
    Fill({QStringLiteral("name"), QStringLiteral("next")});
    // Matched backwards, the expression reads from the caret to the left.
    Popup->SetStartExpr(QStringLiteral(">-"));
    Text("$a\n");
    Memo->SetCaretPos(QPoint(2, 0));
    QTest::keyClicks(Memo, QStringLiteral("-"));
    EXPECT_FALSE(Popup->Timer()->isActive());
    QTest::keyClicks(Memo, QStringLiteral(">"));
    EXPECT_EQ(Text(), QStringLiteral("$a->\n"));
    EXPECT_TRUE(Popup->Timer()->isActive());
    // Neither - nor > is a word character, so the word starts at the caret itself, is empty, and
    // lets both entries in until "ne" leaves "next".
    EXPECT_EQ(Popup->StartPos(), QPoint(4, 0));
    ASSERT_TRUE(WaitShown());
    QTest::keyClicks(Memo, QStringLiteral("ne"));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("next")});
}

TEST_F(Completion, WordStartAndFilterString)
{
    Text("say subXYZ(1) $_\n\nlast\n");
    EXPECT_EQ(Popup->GetStartPos(QPoint(7, 0)), QPoint(4, 0));
    EXPECT_EQ(Popup->GetStartPos(QPoint(16, 0)), QPoint(15, 0));
    EXPECT_EQ(Popup->GetStartPos(QPoint(30, 0)), QPoint(30, 0)) << "beyond the line's end";
    EXPECT_EQ(Popup->GetStartPos(QPoint(0, 1)), QPoint(0, 1));

    // OnCheckChar makes "$" a word character; OnDefineStartPos has the last word.
    Popup->OnCheckChar = [](QObject *, QChar C, bool &IsWord) {
        if (C == u'$')
            IsWord = true;
    };
    EXPECT_EQ(Popup->GetStartPos(QPoint(16, 0)), QPoint(14, 0));
    Popup->OnDefineStartPos = [](QObject *, QPoint &Start) { Start.rx() += 1; };
    EXPECT_EQ(Popup->GetStartPos(QPoint(16, 0)), QPoint(15, 0));
    Popup->OnCheckChar = nullptr;
    Popup->OnDefineStartPos = nullptr;

    struct FilterCase {
        const char *Name;
        QPoint Caret;
        bool Ok;
        const char *Filter;
    };
    Memo->SetCaretPos(QPoint(7, 0));
    Memo->ExecuteCommand(cmdCompletion); // no items: StartPos is set, nothing shows
    ASSERT_EQ(Popup->StartPos(), QPoint(4, 0));
    // The filter is the text from the stored start, column 4, to the caret. At column 12 that is
    // "subXYZ(1", which contains a bracket, so it is refused. To the left of the start or on
    // another line there is no such text.
    const FilterCase cases[] = {
        {"the typed part", QPoint(7, 0), true, "sub"},
        {"at the start", QPoint(4, 0), true, ""},
        {"left of the start", QPoint(3, 0), false, ""},
        {"another line", QPoint(7, 2), false, ""},
        {"a non-word character", QPoint(12, 0), false, "subXYZ(1"},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Memo->SetCaretPos(c.Caret);
        QString filter;
        EXPECT_EQ(Popup->GetFilterString(filter), c.Ok);
        // After a refusal the filter text isn't checked here; its content is compared only for
        // accepted cases.
        if (c.Ok) {
            EXPECT_EQ(filter, QString::fromUtf8(c.Filter));
        }
    }
    Memo->SetCaretPos(QPoint(7, 0));
    // The popup's own answer here would be "sub", accepted. The handler overrides both, and its
    // text comes back even though it refuses.
    Popup->OnGetFilterString = [](TAutoCompletePopup *, QString &Filter, bool &Accept) {
        Filter = QStringLiteral("other");
        Accept = false;
    };
    QString filter;
    EXPECT_FALSE(Popup->GetFilterString(filter));
    EXPECT_EQ(filter, QStringLiteral("other"));
}

TEST_F(Completion, FilterKinds)
{
    Fill({QStringLiteral("substr"), QStringLiteral("strsub"), QStringLiteral("Substance"), QStringLiteral("sbs")});
    using P = TAutoCompletePopup;
    // Accepted holds one answer per item, in the order of the Fill above.
    struct FilterCase {
        const char *Name;
        P::TAutoCompleteFilter Kind;
        bool CaseSensitive;
        const char *Filter;
        std::vector<bool> Accepted;
    };
    // A character sequence needs the letters in order but not side by side: "sbs" is found in
    // "substr" as s, b, s, but not in "strsub", which has no s after its b. With exact case "Sbs"
    // fits "Substance" alone.
    const FilterCase cases[] = {
        {"start, any case", P::afCmpStart, false, "sub", {true, false, true, false}},
        {"start, exact case", P::afCmpStart, true, "sub", {true, false, false, false}},
        {"substring", P::afCmpSubStr, false, "str", {true, true, false, false}},
        {"substring, exact case", P::afCmpSubStr, true, "Sub", {false, false, true, false}},
        {"character sequence", P::afCharSeq, false, "sbs", {true, false, true, true}},
        {"character sequence, exact", P::afCharSeq, true, "Sbs", {false, false, true, false}},
        {"none", P::afNone, false, "zzz", {true, true, true, true}},
        {"empty filter", P::afCmpStart, false, "", {true, true, true, true}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Popup->SetFilterType(c.Kind);
        // Only the case flag is changed and the other options stay. The cast makes the complement
        // a set of the popup's own option type.
        Popup->SetOptions(c.CaseSensitive ? Popup->Options() | P::aoCaseSensitive
                                          : Popup->Options() & ~P::TAutoCompleteOptions(P::aoCaseSensitive));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Popup->FilterItem(i, QString::fromUtf8(c.Filter)), c.Accepted[size_t(i)]) << i;
    }

    // OnFilter sees item and filter as compared, and decides.
    QStringList seen;
    // The handler turns the popup's own verdict round, so a result opposite to the plain filter
    // proves that Accept comes in already decided and goes out as the handler leaves it.
    Popup->OnFilter = [&](TAutoCompletePopup *, const QString &Item, const QString &Display, const QString &Filter,
                          bool &Accept) {
        seen << Item + u'|' + Display + u'|' + Filter;
        Accept = !Accept;
    };
    Popup->SetFilterType(P::afCmpStart);
    // SetOptions replaces the whole set, so case is ignored here and the handler gets item and
    // filter in capitals. "SUBSTR" starts with "SUB", which is turned into a refusal.
    Popup->SetOptions(P::aoFormatted);
    EXPECT_FALSE(Popup->FilterItem(0, QStringLiteral("sub")));
    Popup->SetOptions(P::aoCaseSensitive);
    // With exact case "Substance" doesn't start with "sub", and the refusal is turned into
    // acceptance. The strings arrive as written.
    EXPECT_TRUE(Popup->FilterItem(2, QStringLiteral("sub")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("SUBSTR||SUB"), QStringLiteral("Substance||sub")}));
}

TEST_F(Completion, TypingTheWholeOnlyEntryClosesWithoutInserting)
{
    Fill({QStringLiteral("Echo"), QStringLiteral("empty")});
    Text("e\n");
    OpenAt(1, 0);
    // "ech" leaves Echo as the sole entry, but the word isn't complete, so the list stays. The O
    // makes it equal apart from case, and then the list closes.
    QTest::keyClicks(Memo, QStringLiteral("ch"));
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Echo")});
    QTest::keyClicks(Memo, QStringLiteral("O"));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("echO\n")) << "nothing inserted, whatever the case typed";

    // Without the option the entry stays offered.
    Popup->SetOptions(TAutoCompletePopup::aoFormatted);
    Text("e\n");
    OpenAt(1, 0);
    QTest::keyClicks(Memo, QStringLiteral("cho"));
    EXPECT_TRUE(Popup->IsShowing());
}

TEST_F(Completion, AcceptingReplacesTheWholeWord)
{
    Fill({QStringLiteral("substr"), QStringLiteral("subtotal")});
    QStringList events;
    // Item is a reference: what the handler leaves in it is inserted, and OnAfterComplete is told
    // the changed text.
    Popup->OnBeforeComplete = [&](QObject *, QString &Item) {
        events << QStringLiteral("before ") + Item;
        if (Item == QStringLiteral("subtotal"))
            Item = QStringLiteral("sub_total");
    };
    Popup->OnAfterComplete = [&](QObject *, const QString &Item) { events << QStringLiteral("after ") + Item; };

    Text("a subXYZ b\n");
    // A line selection mode would get in the way of replacing a single word; accepting has to put
    // the mode back to normal.
    Memo->SetSelectionMode(msLine);
    // The caret stands inside the word, so "sub" is the filter but all of "subXYZ", columns 2 to
    // 7, is replaced. "substr" has six characters, so the caret ends at 2 + 6 = 8.
    OpenAt(5, 0);
    EXPECT_EQ(Popup->StartPos(), QPoint(2, 0));
    QTest::keyClick(Memo, Qt::Key_Return);
    EXPECT_EQ(Text(), QStringLiteral("a substr b\n"));
    EXPECT_EQ(Memo->SelectionMode(), msNormal);
    EXPECT_EQ(Memo->CaretPos(), QPoint(8, 0));

    // Escape closes without accepting.
    Text("sub\n");
    OpenAt(3, 0);
    QTest::keyClick(Memo, Qt::Key_Escape);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("sub\n"));

    // A non-word character accepts and is typed after the name.
    Text("x = sub\n");
    OpenAt(7, 0);
    QTest::keyClick(Memo, Qt::Key_Down);
    EXPECT_EQ(Selected(), QStringLiteral("subtotal"));
    // The bracket does two things in order: it accepts the selected entry, then goes into the text
    // behind the inserted name.
    QTest::keyClicks(Memo, QStringLiteral("("));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("x = sub_total(\n"));
    // Four events for two acceptances; closing with Escape raised neither handler.
    EXPECT_EQ(events, (QStringList{QStringLiteral("before substr"), QStringLiteral("after substr"),
                                   QStringLiteral("before subtotal"), QStringLiteral("after sub_total")}));

    // OnKeyPress may swallow a character or change it.
    Popup->OnKeyPress = [](QObject *, QChar &Key) {
        if (Key == u'#')
            Key = QChar();
        else if (Key == u';')
            Key = u'q';
    };
    Text("sub\n");
    OpenAt(3, 0);
    QTest::keyClicks(Memo, QStringLiteral("#"));
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("sub\n"));
    QTest::keyClicks(Memo, QStringLiteral(";"));
    EXPECT_EQ(Text(), QStringLiteral("subq\n")) << "a word character now: no accepting";
    EXPECT_FALSE(Popup->IsShowing()) << "no entry matches subq";
}

TEST_F(Completion, TheMouseSelectsAndAccepts)
{
    Fill({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    int changes = 0;
    Popup->OnChange = [&](QObject *) { ++changes; };
    TvxPopupListBox *list = Popup->GetListBox();

    Text("\n");
    OpenAt(0, 0);
    // Opening the list may change the selection too, so the count starts again once it is shown.
    changes = 0;
    Hover(RowCenter(2));
    EXPECT_EQ(Selected(), QStringLiteral("gamma"));
    EXPECT_EQ(changes, 1);
    // One pixel further is still the same row. OnChange reports a new selection, not each mouse
    // move.
    Hover(RowCenter(2) + QPoint(1, 0));
    EXPECT_EQ(changes, 1) << "the same entry";
    // Row 1 is clicked while row 2 is selected, so "beta" shows that the click decides and not the
    // earlier hover.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(1));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("beta\n"));
    EXPECT_TRUE(Memo->hasFocus());

    // Only a double click accepts; without AutoSelect the moving mouse selects nothing.
    Popup->SetOnlyDblClick(true);
    Popup->SetAutoSelect(false);
    Text("\n");
    OpenAt(0, 0);
    Hover(RowCenter(2));
    EXPECT_EQ(Selected(), QStringLiteral("alpha"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(2));
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_EQ(Selected(), QStringLiteral("gamma"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCenter(2));
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("gamma\n"));
}

TEST_F(Completion, WhileShownEveryCaretMoveFiltersAndChangesClose)
{
    Fill({QStringLiteral("print"), QStringLiteral("printf"), QStringLiteral("pos")});
    Text("pr\n");
    OpenAt(2, 0);
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("print"), QStringLiteral("printf")}));
    // The filter is taken anew from the shorter word "p", so entries dropped earlier return. "px"
    // then fits nothing and closes the list.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    EXPECT_EQ(Shown().size(), 3);
    QTest::keyClicks(Memo, QStringLiteral("x"));
    EXPECT_FALSE(Popup->IsShowing()) << "nothing left";

    // The word starts at column 1. The first Left puts the caret on the start, where the filter is
    // empty and valid; the second goes to column 0, outside the word, and closes the list.
    Text(" p\n");
    OpenAt(2, 0);
    QTest::keyClick(Memo, Qt::Key_Left);
    EXPECT_TRUE(Popup->IsShowing());
    QTest::keyClick(Memo, Qt::Key_Left);
    EXPECT_FALSE(Popup->IsShowing()) << "left of the word start";

    // Each of these alters what the open list is built from or how its rows look. The item height
    // flag is flipped, not set to a fixed value, so the call is a real change whatever the default
    // is.
    const std::function<void()> changes[] = {
        [this] { Fill({QStringLiteral("print")}); },
        [this] {
            TStringList display;
            Popup->SetDisplayItems(&display);
        },
        [this] { Popup->SetFixedItemHeight(!Popup->FixedItemHeight()); },
        [this] { Popup->SetStyles(nullptr); },
        [this] { Popup->SetImages(nullptr); },
    };
    for (const auto &change : changes) {
        // The change before closed the list, so text and list are set up again for every entry.
        Text("p\n");
        OpenAt(1, 0);
        change();
        EXPECT_FALSE(Popup->IsShowing());
    }
}

TEST_F(Completion, TheCommand)
{
    Text("abc def\n");
    Memo->SetCaretPos(QPoint(2, 0));
    Memo->ExecuteCommand(cmdCompletion);
    EXPECT_FALSE(Popup->IsShowing()) << "no items";

    Fill({QStringLiteral("abcde")});
    Memo->SetSelection(4, 2);
    // Starts as true, so the false expected below must have been written by BeforeCommand and
    // isn't just the initial value.
    bool handled = true;
    Popup->BeforeCommand(700, QVariant(), handled);
    EXPECT_FALSE(handled) << "not taken with a selection";
    EXPECT_FALSE(Popup->IsShowing());
    // A selection stops the popup from taking the command, but the command itself still counts as
    // enabled.
    EXPECT_TRUE(Memo->CommandEnabled(700, QVariant()));

    Memo->SetCaretPos(QPoint(2, 0));
    // The selection would keep the list from opening, as just checked.
    Memo->ResetSelection();
    QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(Popup->IsShowing()) << "Ctrl+Space";
    EXPECT_EQ(Popup->StartPos(), QPoint(0, 0));
    // The list is anchored at the start of the word, column 0, and not at the caret in column 2,
    // so it doesn't wander while the word is typed.
    EXPECT_EQ(Popup->Anchor().topLeft(), View()->mapToGlobal(Memo->CaretPosToPixel(QPoint(0, 0))));

    // The handler fills the lists on every opening.
    Popup->CloseUp(false);
    QList<QPoint> asked;
    // Pos is the word start: with the caret at column 6 the handler is asked about column 4. It
    // clears the list first because the entries of the last opening are still in it. The filter
    // "de" then keeps "defined".
    Popup->OnGetAutoCompleteList = [&](QObject *, QPoint Pos, TStrings *List, TStrings *) {
        asked << Pos;
        List->Clear();
        List->Add(QStringLiteral("defined"));
    };
    OpenAt(6, 0);
    EXPECT_EQ(asked, QList<QPoint>{QPoint(4, 0)});
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("defined")});
}

TEST_F(Completion, SortingSevenWays)
{
    using P = TAutoCompletePopup;
    // Display lines shorter than the items: the last item shows its own text.
    const QStringList items{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("d")};
    // Three lines for four items, so "d" has no display line and is sorted and shown by its own
    // text.
    const QStringList display{QStringLiteral("m/z/d"), QStringLiteral("mb"), QStringLiteral("m//c")};
    struct SortCase {
        P::TAutoCompleteSort Kind;
        QStringList Items;
        QStringList Display;
    };
    // Keys: the items a b C d; the display lines m/z/d mb m//c d; their texts md mb m/c d.
    const SortCase cases[] = {
        {P::asNone, items, display},
        {P::asItems, {"a", "b", "C", "d"}, {"m//c", "m/z/d", "mb", "d"}},
        {P::asItems_Desc, {"d", "C", "b", "a"}, {"d", "mb", "m/z/d", "m//c"}},
        {P::asDisplayItems, {"d", "a", "b", "C"}, {"d", "m//c", "m/z/d", "mb"}},
        {P::asDisplayItems_Desc, {"C", "b", "a", "d"}, {"mb", "m/z/d", "m//c", "d"}},
        {P::asDisplayText, {"d", "a", "C", "b"}, {"d", "m//c", "mb", "m/z/d"}},
        {P::asDisplayText_Desc, {"b", "C", "a", "d"}, {"m/z/d", "mb", "m//c", "d"}},
    };
    Text("\n");
    // For the sort by display text, "m/z/d" loses its segment and becomes "md", while "m//c"
    // becomes "m/c", so the order is d, m/c, mb, md. By the raw lines "m/z/d" comes before "mb",
    // because a slash sorts before letters.
    for (const SortCase &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // Opening sorts the stored lists themselves, so the unsorted ones must be put back for
        // each kind.
        Fill(items, display);
        Popup->SetSortType(c.Kind);
        OpenAt(0, 0);
        Popup->CloseUp(false);
        EXPECT_EQ(Popup->Items()->ToStringList(), c.Items);
        EXPECT_EQ(Popup->DisplayItems()->ToStringList(), c.Display);
        // The renderer gets a line for every item: without sorting DisplayItems keeps its three
        // lines, yet the renderer has a fourth one, "d".
        EXPECT_EQ(Popup->Render()->Lines()->ToStringList(), c.Kind == P::asNone ? display + QStringList{"d"} : c.Display);
    }

    // Slash segments: a pair is one slash, a segment goes, a lone last slash keeps the rest.
    Fill({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         {QStringLiteral("x/seg/y"), QStringLiteral("a//b"), QStringLiteral("xa/b")});
    QStringList keys;
    // Index holds the sort keys in list order. Swapping its first and last entry moves the items
    // with them, which turns 1, 2, 3 into 3, 2, 1.
    Popup->OnSortItems = [&](TAutoCompletePopup *, TStringList *Index) {
        keys = Index->ToStringList();
        Index->Exchange(0, 2);
    };
    Popup->SetSortType(P::asDisplayText);
    OpenAt(0, 0);
    Popup->CloseUp(false);
    // "x/seg/y" gives "xy", the pair in "a//b" gives one slash, and the single slash in "xa/b" has
    // no partner and stays.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("xy"), QStringLiteral("a/b"), QStringLiteral("xa/b")}));
    EXPECT_EQ(Popup->Items()->ToStringList(), (QStringList{"3", "2", "1"})) << "OnSortItems replaces the sort";

    // An unchanged list is not sorted again.
    keys.clear();
    OpenAt(0, 0);
    Popup->CloseUp(false);
    EXPECT_TRUE(keys.isEmpty());
    Popup->Items()->Add(QStringLiteral("4"));
    OpenAt(0, 0);
    EXPECT_EQ(keys.size(), 4);
}

TEST_F(Completion, AutoSizeFromTheRenderer)
{
    // Fixed metrics: 10 pixels a character, 16 a line, so a row is 18 high.
    Popup->SetAutoSize(true);
    QStringList items;
    QStringList display;
    for (int i = 0; i < 12; ++i) {
        // Zero-padded to two digits, so all names are equally wide and "fn1" later fits just fn10
        // and fn11.
        items << QStringLiteral("fn%1").arg(i, 2, 10, QLatin1Char('0'));
        display << QStringLiteral("fn%1\\T\\(int)").arg(i, 2, 10, QLatin1Char('0'));
    }
    Fill(items, display);
    Text("fn\n");
    const int frame = 2 * TvxPopupContainer::FrameWidth;
    const int scrollBar = Popup->GetListBox()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Columns: "fn00" + 8 and "(int)" + 8.
    const int renderWidth = 48 + 58;

    OpenAt(2, 0);
    // Twelve entries but eight rows by default: 8 * 18 + 2 = 146 high plus the frame, with room
    // for a scroll bar in the width.
    EXPECT_EQ(Popup->Container()->size(), QSize(renderWidth + scrollBar + frame, 8 * 18 + 2 + frame));

    Popup->CloseUp(false);
    Popup->SetDropDownCount(3);
    OpenAt(2, 0);
    EXPECT_EQ(Popup->Container()->size(), QSize(renderWidth + scrollBar + frame, 3 * 18 + 2 + frame));
    QTest::keyClicks(Memo, QStringLiteral("1"));
    EXPECT_EQ(Shown().size(), 2);
    // Two entries fit into three rows, so the height follows the entries and the scroll bar's
    // width is left out.
    EXPECT_EQ(Popup->Container()->size(), QSize(renderWidth + frame, 2 * 18 + 2 + frame)) << "no scroll bar";

    Popup->CloseUp(false);
    Popup->SetFixedItemHeight(true);
    Popup->SetItemHeight(20);
    OpenAt(2, 0);
    EXPECT_EQ(Popup->Container()->height(), 3 * 20 + 2 + frame);
    EXPECT_EQ(Popup->GetListBox()->visualRect(Popup->GetListBox()->model()->index(1, 0)).height(), 20);

    // Narrow entries are at least 50 wide; the width limit caps.
    Popup->CloseUp(false);
    Fill({QStringLiteral("a")});
    Text("\n");
    OpenAt(0, 0);
    // "a" alone would need 10 + 8 = 18 pixels, less than the minimum of 50, to which the frame is
    // added.
    EXPECT_EQ(Popup->Container()->width(), 50 + frame);
    Popup->CloseUp(false);
    Fill(items, display);
    // This limit applies to the whole container: the width is exactly 80, with no frame added.
    Popup->Constraints().MaxWidth = 80;
    Text("fn\n");
    OpenAt(2, 0);
    EXPECT_EQ(Popup->Container()->width(), 80);
    // Zero lifts the limit; the width of 230 set below would otherwise be cut to 80.
    Popup->Constraints().MaxWidth = 0;

    // Without AutoSize the list keeps its own size.
    Popup->CloseUp(false);
    Popup->SetAutoSize(false);
    Popup->SetWidth(230);
    Popup->SetHeight(120);
    OpenAt(2, 0);
    EXPECT_EQ(Popup->Container()->size(), QSize(230, 120));

    try {
        // Values above 100 and below 0 are tried. Both throw before anything is stored, so the
        // count is still 3 at the end.
        Popup->SetDropDownCount(101);
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid drop-down count"));
    }
    EXPECT_THROW(Popup->SetDropDownCount(-1), Exception);
    EXPECT_EQ(Popup->DropDownCount(), 3);
}

TEST_F(Completion, EntriesAreDrawnThroughTheRenderer)
{
    // Rows drawn on the recording canvas: the fill, then the line 1 pixel inside.
    Fill({QStringLiteral("echo"), QStringLiteral("eval")},
         {QStringLiteral("\\S0\\echo\\T\\(string)"), QStringLiteral("eval\\T\\(code)")});
    Text("e\n");
    OpenAt(1, 0);
    TRecordingCanvas canvas;
    // The same metrics as the editor's fixed ones, so column positions can be worked out by hand.
    canvas.SetCharWidth(10);
    canvas.SetLineHeight(16);
    // Row 1 covers y from 18 to 36 and its text starts one pixel inside, at (1,19). The second
    // column starts at 1 + 4 * 10 + 8 = 49.
    Popup->DrawItem(canvas, 1, QRect(0, 18, 120, 18), false);
    const QStringList calls = canvas.Drawing();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.contains(QStringLiteral("TextOut(1,19,'eval')"))) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("TextOut(49,19,'(code)')"))) << calls.join(u'\n').toStdString();
    EXPECT_EQ(Popup->MeasureItem(0), 18);
}

TEST_F(Completion, TheWheelScrollsOneEntryANotch)
{
    QStringList items;
    for (int i = 0; i < 30; ++i)
        items << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    Fill(items);
    Popup->SetFixedItemHeight(true);
    Popup->SetAutoSize(true);
    Text("w\n");
    OpenAt(1, 0);
    TvxPopupListBox *list = Popup->GetListBox();
    EXPECT_EQ(list->TopIndex(), 0);
    // Builds a wheel event with an angle delta only; 120 is one notch, and negative values scroll
    // down.
    auto wheel = [](QWidget *Target, int Delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(Target->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, Delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Target, &event);
    };
    // The wheel turns over the editor, not the list, yet two notches move the list by two entries.
    wheel(View(), -240);
    EXPECT_TRUE(Popup->IsShowing()) << "the list scrolls instead of closing";
    EXPECT_EQ(list->TopIndex(), 2);
    // Seven steps add up to 105, short of a notch, so the list must not move yet. The remainder is
    // kept, and the eighth step completes 120.
    for (int i = 0; i < 7; ++i)
        wheel(list->viewport(), -15);
    EXPECT_EQ(list->TopIndex(), 2);
    wheel(list->viewport(), -15);
    EXPECT_EQ(list->TopIndex(), 3) << "eight steps of 15 make a notch";
    // Ten notches up from entry 3 stop at the first entry.
    wheel(View(), 120 * 10);
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(Text(), QStringLiteral("w\n"));
}

} // namespace

namespace {

TEST(CompletionStream, PublishedPropertiesGoThroughAStream)
{
    // This test has no fixture, so the application object has to be made here before the popup.
    memotest::App();
    TAutoCompletePopup popup;
    popup.setObjectName(QStringLiteral("Compl1"));
    // The text sets values other than the defaults, so that most of them must turn up again when
    // the popup is written.
    platform::ReadComponentText(&popup, "object Compl1: TAutoCompletePopup\r\n"
                                        "  ShortCut = 16416\r\n"
                                        "  Items.Strings = (\r\n"
                                        "    'echo'\r\n"
                                        "    'eval')\r\n"
                                        "  StartString = '$_'\r\n"
                                        "  SortType = asDisplayText_Desc\r\n"
                                        "  Options = [aoFormatted, aoCaseSensitive]\r\n"
                                        "  FilterType = afCharSeq\r\n"
                                        "  DropDownCount = 12\r\n"
                                        "  LayoutSide = lsTop\r\n"
                                        "  Constraints.MaxWidth = 400\r\n"
                                        "  ToolHint.LayoutSide = lsLeft\r\n"
                                        "  ToolHint.Active = True\r\n"
                                        "end\r\n");
    EXPECT_EQ(popup.Items()->ToStringList(), (QStringList{QStringLiteral("echo"), QStringLiteral("eval")}));
    EXPECT_EQ(popup.StartString(), QStringLiteral("$_"));
    EXPECT_EQ(popup.SortType(), TAutoCompletePopup::asDisplayText_Desc);
    EXPECT_EQ(popup.Options(), TAutoCompletePopup::aoFormatted | TAutoCompletePopup::aoCaseSensitive);
    EXPECT_EQ(popup.FilterType(), TAutoCompletePopup::afCharSeq);
    EXPECT_EQ(popup.DropDownCount(), 12);
    EXPECT_EQ(popup.LayoutSide(), lsTop);
    EXPECT_EQ(popup.Constraints().MaxWidth, 400);
    EXPECT_EQ(popup.ToolHint()->LayoutSide(), lsLeft);
    EXPECT_TRUE(popup.ToolHint()->Active());
    const QByteArray written = platform::WriteComponentText(&popup);
    // ShortCut is accepted when read but not written back, so old text still loads and loses the
    // property on the next save.
    EXPECT_FALSE(written.contains("ShortCut")) << written.toStdString();
    // Written in a fixed order that differs from the order read above: the constraint comes first,
    // and within ToolHint Active comes before LayoutSide.
    EXPECT_TRUE(written.contains("  Constraints.MaxWidth = 400\r\n"
                                 "  LayoutSide = lsTop\r\n"
                                 "  ToolHint.Active = True\r\n"
                                 "  ToolHint.LayoutSide = lsLeft\r\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("  DropDownCount = 12\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("  StartString = '$_'\r\n"
                                 "  SortType = asDisplayText_Desc\r\n"
                                 "  Options = [aoFormatted, aoCaseSensitive]\r\n"
                                 "  FilterType = afCharSeq\r\n"))
        << written.toStdString();
    EXPECT_FALSE(written.contains("Styles")) << "defaults are not written";

    // Events bind by method name.
    TMethodTable methods;
    QStringList called;
    methods.Add<void(QObject *, QPoint, TStrings *, TStrings *)>(
        QStringLiteral("Form1GetList"),
        [&](QObject *, QPoint, TStrings *List, TStrings *) { called << List->Strings(0); });
    methods.Add<void(QObject *)>(QStringLiteral("Form1Change"), [&](QObject *) { called << QStringLiteral("change"); });
    platform::TReadOptions options;
    options.Methods = &methods;
    // A second read into the same popup sets the two events and leaves the rest alone: the list
    // handler still finds "echo" as the first item.
    platform::ReadComponentText(&popup, "object Compl1: TAutoCompletePopup\r\n"
                                        "  OnChange = Form1Change\r\n"
                                        "  OnGetAutoCompleteList = Form1GetList\r\n"
                                        "end\r\n",
                                options);
    popup.DoGetAutoCompleteList(QPoint());
    popup.OnChange(&popup);
    EXPECT_EQ(called, (QStringList{QStringLiteral("echo"), QStringLiteral("change")}));
    // The method's name is kept along with the function, so the event can be written out again by
    // name.
    EXPECT_TRUE(platform::WriteComponentText(&popup).contains("  OnGetAutoCompleteList = Form1GetList\r\n"));

    // Read back into a fresh popup, the text is the same.
    TAutoCompletePopup copy;
    copy.setObjectName(QStringLiteral("Compl1"));
    // The text was taken before the events were bound and names no methods, so it can be read
    // without a method table.
    platform::ReadComponentText(&copy, written);
    EXPECT_EQ(platform::WriteComponentText(&copy), written);
}

} // namespace
