// The popups of a PHP document in the real program offscreen: the function list with its
// signatures and status bar, the superglobals and server keys, the names the document declares,
// the parameter hint, the description under the mouse and the menu commands.

#include "ShellTestSupport.h"

#include "DocumentNames.h"
#include "FramePopups.h"
#include "PhpCompletionList.h"

#include "vxPopupCtrl.h"
#include "vxSyntMemo.h"

#include "vxHintProps.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include "StringList.h"

#include <QDirIterator>
#include <QLabel>
#include <QStatusBar>

using namespace shelltest;

namespace {

// Drives the PHP popups of a started program by keys, menu commands and mouse moves, then reads
// back what the popups hold and what the text became. Popups is the fixture the tests share:
// StartPhp has to run first, since it fills the pointers that typing and SetText go through.
// SetText then gives a known text and caret, Key and Keys act on the memo, and the static helpers
// read a popup's lists. Ctrl+Space and the menu commands open a popup at once and are checked
// straight away, while popups opened by typing are waited for with WaitShown.
struct Popups : Shell {
    TEditorFrame *Frame = nullptr;
    TFramePopups *P = nullptr;
    TCustomSyntaxMemo *Memo = nullptr;

    // Starts the program; its first document is PHP.
    void StartPhp()
    {
        Start();
        Frame = Active();
        ASSERT_NE(Frame, nullptr);
        P = TFramePopups::Of(Frame);
        ASSERT_NE(P, nullptr);
        Memo = Frame->EditorMaster;
        // The window is made active before the memo asks for the focus, because Qt gives a widget
        // the keyboard focus only in an active window.
        Main->activateWindow();
        QApplication::setActiveWindow(Main);
        Memo->setFocus();
        QApplication::processEvents();
    }
    // The whole text, analysed, with the caret at the end of its last line (a final line break
    // ends the last line).
    void SetText(const QString &Text)
    {
        Memo->GetLines()->SetTextStr(Text);
        Memo->GetClientAnalyzer()->CompleteAnalysis();
        const int last = Memo->GetLines()->GetCount() - 1;
        Memo->SetCaretPos(QPoint(last >= 0 ? int(Line(last).size()) : 0, std::max(last, 0)));
    }
    QString Line(int Index) const { return Memo->GetLines()->Get(Index); }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        // The key goes to the memo even while a popup is open, so the tests also cover the way
        // keys travel from the memo to the popup. Pending events are run afterwards, so that
        // queued work is done before the caller checks anything.
        QTest::keyClick(Memo, Key, Modifiers);
        QApplication::processEvents();
    }
    void Keys(const QString &Text)
    {
        QTest::keyClicks(Memo, Text);
        QApplication::processEvents();
    }

    // Reads the rows of the list box, which are the entries left after filtering by the typed
    // word. Items() holds the unfiltered list, so the two can differ in length.
    static QStringList Shown(TAutoCompletePopup *Popup)
    {
        QStringList shown;
        for (int i = 0; i < Popup->GetListBox()->Count(); ++i)
            shown << Popup->GetItemText(i);
        return shown;
    }
    static QString Selected(TAutoCompletePopup *Popup)
    {
        return Popup->GetItemText(Popup->GetListBox()->ItemIndex());
    }
    // The display row of an item.
    static QString DisplayOf(TAutoCompletePopup *Popup, const QString &Item)
    {
        // Items and DisplayItems run in parallel: the index of an item in one is the index of its
        // row in the other. An item that is not there gives a marker text, so a failed comparison
        // says what went wrong.
        const int index = Popup->Items()->IndexOf(Item);
        return index < 0 ? QStringLiteral("<no item>") : Popup->DisplayItems()->Get(index);
    }
    static int CountOf(TAutoCompletePopup *Popup, const QString &Item)
    {
        // Counts exact matches with case, over the unfiltered items. A second entry in another
        // spelling, such as FOOBAR beside fooBar, would not be seen here; the tests catch that by
        // the total number of items.
        return int(Popup->Items()->ToStringList().count(Item));
    }
    static bool WaitShown(TSyntMemoPopup *Popup)
    {
        return memotest::WaitFor([Popup] { return Popup->IsShowing(); }, 10000);
    }
    // The parameter pieces of the shown hint's one declaration.
    QStringList HintPieces() const
    {
        QStringList pieces;
        // Anything but exactly one declaration gives an empty list, so a caller that checks the
        // number of pieces also notices a hint with no declaration or with several.
        const auto declarations = P->ParamCompletion1->Declarations();
        if (declarations.size() == 1)
            for (const auto &piece : declarations.first())
                pieces << piece.Text;
        return pieces;
    }
};

TEST(FramePopups, CompletionListsFunctionsWithSignaturesDescribesTheSelectionAndReplacesTheWord)
{
    Popups shell;
    shell.StartPhp();
    TAutoCompletePopup *list = shell.P->AutoCompletePopup1;
    shell.SetText(QStringLiteral("<?php\nstr_re"));

    shell.Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(list->IsShowing());
    // The typed "str_re" is the filter: of the whole function list only the two names that begin
    // with it remain, in alphabetical order.
    EXPECT_EQ(Popups::Shown(list), (QStringList{QStringLiteral("str_repeat"), QStringLiteral("str_replace")}));
    EXPECT_EQ(Popups::DisplayOf(list, QStringLiteral("str_repeat")),
              QStringLiteral("\\i0\\\\s1\\str_repeat \\s0\\string str_repeat(string $string, int $times)"));
    EXPECT_TRUE(Popups::DisplayOf(list, QStringLiteral("str_replace"))
                    .startsWith(QStringLiteral("\\i0\\\\s1\\str_replace \\s0\\array|string str_replace(")));

    // The status bar below the list describes the selected function.
    ASSERT_NE(shell.P->StatusBar, nullptr);
    EXPECT_TRUE(shell.P->StatusBar->isVisible());
    EXPECT_GE(shell.P->StatusPanel->width(), 150);
    EXPECT_GE(shell.P->StatusBar->geometry().top(), list->GetListBox()->geometry().bottom());
    EXPECT_EQ(Popups::Selected(list), QStringLiteral("str_repeat"));
    // The expected text is looked up in the main window's description table under the selected
    // name, so this checks the link between selection and status bar and not the wording.
    EXPECT_EQ(shell.P->StatusPanel->text(), shell.Main->FPhpDescriptions.Value(QStringLiteral("str_repeat")));
    shell.Key(Qt::Key_Down);
    EXPECT_EQ(Popups::Selected(list), QStringLiteral("str_replace"));
    const QString description = shell.P->StatusPanel->text();
    // Only the beginning and the end are compared, which leaves the parameters in between free to
    // differ.
    EXPECT_TRUE(description.startsWith(QStringLiteral("array|string str_replace(array|string $search, ")))
        << description.toStdString();
    EXPECT_TRUE(description.endsWith(QStringLiteral(" — extension standard"))) << description.toStdString();

    shell.Key(Qt::Key_Return);
    EXPECT_FALSE(list->IsShowing());
    // The chosen name takes the place of the half-typed word. Plain insertion at the caret would
    // have left "str_restr_replace".
    EXPECT_EQ(shell.Line(1), QStringLiteral("str_replace"));
    EXPECT_TRUE(shell.Prompts.Records().empty());
}

TEST(FramePopups, DollarUnderscoreOffersTheSuperglobalsAndServerTheKeys)
{
    Popups shell;
    shell.StartPhp();
    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Keys(QStringLiteral("$_"));
    ASSERT_TRUE(Popups::WaitShown(shell.P->AutoCompletePopup2));
    // The items start with the underscore but leave out the dollar sign, because choosing one
    // replaces the "_" already typed and keeps the "$" before it. "_SERVER[" brings its opening
    // bracket along, which leads on to the list of keys.
    EXPECT_EQ(Popups::Shown(shell.P->AutoCompletePopup2),
              (QStringList{QStringLiteral("_COOKIE"), QStringLiteral("_ENV"), QStringLiteral("_FILES"),
                           QStringLiteral("_GET"), QStringLiteral("_POST"), QStringLiteral("_REQUEST"),
                           QStringLiteral("_SESSION"), QStringLiteral("_SERVER[")}));
    // The row shown and the text inserted are different strings: the row says SERVER, the item
    // puts "_SERVER[" into the document.
    EXPECT_EQ(Popups::DisplayOf(shell.P->AutoCompletePopup2, QStringLiteral("_SERVER[")), QStringLiteral("\\i0\\SERVER"));

    shell.Key(Qt::Key_End);
    ASSERT_EQ(Popups::Selected(shell.P->AutoCompletePopup2), QStringLiteral("_SERVER["));
    shell.Key(Qt::Key_Return);
    EXPECT_EQ(shell.Line(1), QStringLiteral("$_SERVER[")) << shell.Memo->GetText().toStdString();

    // The chosen "SERVER[" goes on with the keys.
    TAutoCompletePopup *keys = shell.P->AutoCompletePopup3;
    // No key is pressed between choosing "_SERVER[" and this wait, so it is the inserted text
    // itself that must open the second list.
    ASSERT_TRUE(Popups::WaitShown(keys));
    const QStringList shown = Popups::Shown(keys);
    ASSERT_EQ(shown.size(), 25);
    // A key item carries both quotes and the closing bracket. Put behind "$_SERVER[" it completes
    // the expression, as the last check of this test shows.
    EXPECT_EQ(shown.first(), QStringLiteral("'DOCUMENT_ROOT']"));
    EXPECT_EQ(shown.last(), QStringLiteral("'SERVER_SOFTWARE']"));
    EXPECT_EQ(Popups::DisplayOf(keys, QStringLiteral("'PHP_SELF']")), QStringLiteral("\\i0\\['PHP_SELF']"));
    shell.Key(Qt::Key_Return);
    EXPECT_EQ(shell.Line(1), QStringLiteral("$_SERVER['DOCUMENT_ROOT']"));
}

TEST(FramePopups, TheDocumentsFunctionsAndVariablesJoinTheListsOnceAndStay)
{
    Popups shell;
    shell.StartPhp();
    TAutoCompletePopup *functions = shell.P->AutoCompletePopup1;
    TAutoCompletePopup *variables = shell.P->AutoCompletePopup4;
    // Taken before the document declares anything, so that the names it adds can be told apart
    // from the built-in functions by the count.
    const int phpFunctions = functions->Items()->Count();
    shell.SetText(QStringLiteral("<?php\nfunction fooBar() {}\n$baz = 1; $Baz = 2; $baz++;\n"
                                 "function FOOBAR() {}\n\n\n"));

    // Shown three times: each name once. Function names ignore case as PHP does; variables not.
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        shell.Key(Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(functions->IsShowing());
        shell.Key(Qt::Key_Escape);
        EXPECT_FALSE(functions->IsShowing());
        // The "$" is typed on the empty last line just to open the variable list. Escape closes
        // the list and Backspace takes the "$" away again, so the next pass starts from the same
        // text.
        shell.Keys(QStringLiteral("$"));
        ASSERT_TRUE(Popups::WaitShown(variables));
        shell.Key(Qt::Key_Escape);
        shell.Key(Qt::Key_Backspace);
        // One more and not two: fooBar and FOOBAR count as the same function, and the spelling met
        // first is the one kept.
        EXPECT_EQ(functions->Items()->Count(), phpFunctions + 1);
        EXPECT_EQ(Popups::CountOf(functions, QStringLiteral("fooBar")), 1);
        EXPECT_EQ(Popups::DisplayOf(functions, QStringLiteral("fooBar")), QStringLiteral("\\i2\\\\s2\\function \\s1\\fooBar"));
        QStringList names = variables->Items()->ToStringList();
        names.sort();
        // The document mentions $baz twice and $Baz once, which makes two names. They are sorted
        // first because the order is not the point here.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Baz"), QStringLiteral("baz")}));
        EXPECT_EQ(Popups::DisplayOf(variables, QStringLiteral("baz")), QStringLiteral("\\i1\\\\s3\\variable \\s1\\baz"));
    }

    // The declarations deleted: the names stay offered.
    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Key(Qt::Key_Space, Qt::ControlModifier);
    shell.Key(Qt::Key_Escape);
    shell.Keys(QStringLiteral("$b"));
    ASSERT_TRUE(Popups::WaitShown(variables));
    QStringList shown = Popups::Shown(variables);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Baz"), QStringLiteral("baz")}))
        << "the filter ignores case; the half-typed $b is no name of the document";
    shell.Key(Qt::Key_Escape);
    EXPECT_EQ(Popups::CountOf(functions, QStringLiteral("fooBar")), 1);
    // Counts the unfiltered items, so a "b" picked up from the half-typed "$b" would show as a
    // third one.
    EXPECT_EQ(variables->Items()->Count(), 2);
}

// A later showing reads only what changed since the one before; the list must still come out as a
// walk over the whole document at every showing makes it, in the same order. Each step edits the
// document, then both lists are brought up to date and compared.
TEST(FramePopups, AVariableListKeptUpAcrossEditsEqualsAFullCollectionAtEveryShowing)
{
    Popups shell;
    shell.StartPhp();
    TCustomSyntaxMemo *memo = shell.Memo;
    TAutoCompletePopup *variables = shell.P->AutoCompletePopup4;
    TGrowingNameList fresh(true);
    // The reference starts from what the popup already holds. Knowing those names keeps them from
    // being appended again, and the two copied lists give both sides the same beginning.
    fresh.Know(variables->Items()->ToStringList());
    TStringList freshItems, freshDisplay;
    freshItems.Assign(variables->Items());
    freshDisplay.Assign(variables->DisplayItems());
    auto insertAt = [&](int Offset, const QString &Text) {
        memo->SetCaretOffset(Offset);
        memo->InsertText(Text);
    };
    // Deletes by pressing the Delete key, so the caret stays at Offset and the characters to its
    // right go one at a time, as separate edits.
    auto deleteAt = [&](int Offset, int Count) {
        memo->SetCaretOffset(Offset);
        for (int i = 0; i < Count; ++i)
            shell.Key(Qt::Key_Delete);
    };
    // Finds the first occurrence in the text as it is at that moment. The steps build on each
    // other, so offsets have to be looked up anew after each edit and the order of the steps
    // matters.
    auto offsetOf = [&](const char *Text) { return int(memo->GetLines()->GetTextStr().indexOf(QLatin1String(Text))); };
    // A name that touches the caret counts as still being typed and is not collected. Steps that
    // end an edit at a name therefore move the caret away before the lists are updated.
    auto caretToEnd = [&] { memo->SetCaretOffset(memo->GetLines()->GetTextLength()); };

    const struct {
        const char *Step;
        std::function<void()> Edit;
        // A step may gain a name without changing the text: "typed" is held back while the caret
        // stands at it and must come in once the caret has moved, so an unchanged document is no
        // reason to skip the update.
        const char *Gained; // a name the step brings in ("" for none)
        const char *Absent = "";
    } steps[] = {
        {"first showing",
         [&] {
             shell.SetText(QStringLiteral("<?php\n$alpha = 1;\n$beta = 'x $quoted';\n// $commented\n$gamma = $alpha;\n"
                                          "function f($param) { return $param; }\necho 1;\necho 2;\n"));
         },
         "gamma"},
        {"shown again unchanged", [] {}, ""},
        {"a line inserted in the middle", [&] { insertAt(offsetOf("$beta"), QStringLiteral("$delta = 3;\n")); }, "delta"},
        {"a name typed longer at its end", [&] { insertAt(offsetOf("$alpha") + 6, QStringLiteral("x")); caretToEnd(); }, "alphax"},
        {"the caret inside a name being typed", [&] {
             insertAt(offsetOf("$gamma ="), QStringLiteral("$typed "));
             memo->GetClientAnalyzer()->CompleteAnalysis(); // the walk reaches past the caret
             // "$typed" is six characters long, so the caret lands directly behind its last
             // letter, where the name still counts as being typed.
             memo->SetCaretOffset(offsetOf("$typed") + 6);
         },
         "", "typed"},
        {"the caret moved off it, no edit", caretToEnd, "typed"},
        {"a comment opened up: a later token turns variable", [&] { deleteAt(offsetOf("// $commented"), 2); caretToEnd(); }, "commented"},
        {"appended after the end", [&] { insertAt(memo->GetLines()->GetTextLength(), QStringLiteral("$omega = 0;\n")); }, "omega"},
        {"a quote removed: later lines read anew", [&] { deleteAt(offsetOf("'x $quoted"), 1); caretToEnd(); }, ""},
        {"the whole text replaced", [&] { shell.SetText(QStringLiteral("<?php\n$zeta = $eta;\n")); }, "eta"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Step);
        step.Edit();
        // Calls the popup's list handler directly. No popup has to open, and no key has to be
        // typed that would change the document under test.
        shell.P->AutoCompletePopup4GetAutoCompleteList();
        TClientSyntAnalyzer *results = memo->GetClientAnalyzer();
        const QString &text = memo->GetLines()->GetTextStr();
        const int typing = memo->GetCaretOffset();
        // The reference walk gets the same text, analysis and caret offset as the popup's handler
        // works from. The prefix is the part of a display row that stands before the name.
        fresh.Append([&](const documentnames::TNameVisitor &Visit) {
            documentnames::ForEachVariableName(*results, text, typing, Visit);
        }, QStringLiteral("\\i1\\\\s3\\variable \\s1\\"), &freshItems, &freshDisplay);
        // The lists are compared unsorted, so a name that comes in at another place than in the
        // full walk fails as well.
        EXPECT_EQ(variables->Items()->ToStringList(), freshItems.ToStringList());
        EXPECT_EQ(variables->DisplayItems()->ToStringList(), freshDisplay.ToStringList());
        // The comparison above would also pass if both sides made the same mistake, so the names
        // that matter are checked outright. An empty string means the step has nothing to check.
        if (*step.Gained) {
            EXPECT_TRUE(variables->Items()->ToStringList().contains(QLatin1String(step.Gained)));
        }
        if (*step.Absent) {
            EXPECT_FALSE(variables->Items()->ToStringList().contains(QLatin1String(step.Absent)));
        }
    }
}

TEST(FramePopups, TheParameterHintShowsTheCalledFunctionsParametersAndFollowsTheArguments)
{
    Popups shell;
    shell.StartPhp();
    TParamCompletion *hint = shell.P->ParamCompletion1;
    ASSERT_TRUE(hint->Enabled());

    const struct {
        const char *Call;
        // The number of pieces the declaration splits into, one for each parameter. A piece keeps
        // its trailing comma, and those after the first keep their leading blank, which is why the
        // expected texts have them.
        int Pieces;
        const char *LastPiece;
        const char *AnyPiece;
    } cases[] = {
        // The last parameter by reference and optional.
        {"str_replace(", 4, " mixed &$count = NULL", "array|string $search,"},
        // The "," default escaped: exactly four parameters.
        {"number_format(", 4, " ?string $thousands_separator = \"\\x2c\"", " ?string $decimal_separator = '.',"},
        {"array_push(", 2, " mixed ...$values", "array &$array,"},
        {"STRLEN(", 1, "string $string", "string $string"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Call);
        // Starting from an empty line again removes the call of the case before, so the hint can
        // only come from the one typed now. "STRLEN(" finds strlen, so the lookup ignores case.
        shell.SetText(QStringLiteral("<?php\n\n"));
        shell.Keys(QLatin1String(c.Call));
        ASSERT_TRUE(Popups::WaitShown(hint)) << shell.Memo->GetText().toStdString() << hint->Items()->Count();
        const QStringList pieces = shell.HintPieces();
        ASSERT_EQ(pieces.size(), c.Pieces) << pieces.join(u'|').toStdString();
        EXPECT_EQ(pieces.last(), QLatin1String(c.LastPiece));
        EXPECT_TRUE(pieces.contains(QLatin1String(c.AnyPiece))) << pieces.join(u'|').toStdString();
        EXPECT_EQ(hint->ParamIndex(), 0);
        shell.Key(Qt::Key_Escape);
    }

    // After the first "," the second parameter is the current (bold) one.
    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Keys(QStringLiteral("str_replace("));
    ASSERT_TRUE(Popups::WaitShown(hint));
    EXPECT_EQ(hint->Items()->Count(), 1);
    // The hint holds the table's entry for the function unchanged; splitting it into parameters
    // happens when the declarations are read.
    EXPECT_EQ(hint->Items()->Get(0), shell.Main->FPhpHints.Value(QStringLiteral("str_replace")));
    shell.Keys(QStringLiteral("'a'"));
    // An argument alone does not move the hint on: after 'a' the index is still 0, and the comma
    // then makes it 1.
    EXPECT_EQ(hint->ParamIndex(), 0);
    shell.Keys(QStringLiteral(", "));
    EXPECT_TRUE(hint->IsShowing());
    EXPECT_EQ(hint->ParamIndex(), 1);
    shell.Keys(QStringLiteral("'b', $s)"));
    EXPECT_FALSE(hint->IsShowing()) << "the call is closed";
}

TEST(FramePopups, WithParameterHintsSwitchedOffNoHintOpens)
{
    Popups shell;
    // Has to be written before StartPhp, because the setting is taken over while the program
    // starts.
    WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")), "[runoptions]\ncbshowhints.Checked=False\n");
    shell.StartPhp();
    EXPECT_FALSE(shell.Main->ShowParamHints);
    EXPECT_FALSE(shell.P->ParamCompletion1->Enabled());
    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Keys(QStringLiteral("str_replace("));
    // A typed "(" opens the hint through this timer. With the timer idle nothing can open later,
    // so the test needs no waiting time to show that no hint comes.
    EXPECT_FALSE(shell.P->ParamCompletion1->Timer()->isActive());
    EXPECT_FALSE(shell.P->ParamCompletion1->IsShowing());
}

TEST(FramePopups, RestingTheMouseOnAFunctionNameShowsItsDescription)
{
    Popups shell;
    shell.StartPhp();
    shell.SetText(QStringLiteral("<?php\n$n = strlen($a) + STRLEN($b);\n"));
    const QString description = shell.Main->FPhpDescriptions.Value(QStringLiteral("strlen"));
    ASSERT_EQ(description, QStringLiteral("int strlen(string $string) — extension Core"));
    // Columns in "$n = strlen($a) + STRLEN($b);": 7 lies in strlen and 21 in STRLEN, which must
    // give the same description. Column 1 is in the variable and 15 is the blank before the plus,
    // where no hint may show. Hint only matters as empty or not empty.
    const struct {
        int Column;
        const char *Hint;
    } cases[] = {{7, "description"}, {21, "description"}, {1, ""}, {15, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Column);
        TCustomSyntaxMemo *memo = shell.Memo;
        // Closes the hint of the case before, so that a window still open from it cannot pass for
        // a result of this one.
        memo->CancelHint();
        // Away first, so that resting again starts the hint's timer.
        QTest::mouseMove(memo->viewport(), QPoint(1, memo->viewport()->height() - 2));
        const QPoint at = memo->CaretPosToPixel(QPoint(c.Column, 1)) + QPoint(2, 4);
        QTest::mouseMove(memo->viewport(), at);
        ASSERT_TRUE(memo->HintTimer()->isActive());
        // Runs the timer's handler by hand instead of waiting for it. The check above has shown
        // that the mouse move did start the timer, also at places without a hint.
        memo->HintTimerTick();
        const bool expected = *c.Hint != 0;
        EXPECT_EQ(memo->HintWindow()->isVisible(), expected);
        if (expected) {
            EXPECT_EQ(memo->HintWindow()->Text(), description);
        }
    }
}

TEST(FramePopups, AMissingHintFileGivesNoHintsAndOneNotice)
{
    // A data folder without phphints.dat: the profile never gets one.
    Popups shell;
    QTemporaryDir source;
    const QString data = SourceDir() + QStringLiteral("/data");
    QDirIterator files(data, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (QFileInfo(file).fileName() == QLatin1String("phphints.dat"))
            continue;
        // The relative path keeps the subfolders, so the copy has the same layout as the real data
        // folder apart from the one file left out.
        WriteBytes(source.path() + QStringLiteral("/data/") + QDir(data).relativeFilePath(file), ReadBytes(file));
    }
    const QByteArray oldSource = qgetenv("PENDREL_SOURCE_DIR");
    // The variable is changed only around the start, when the program fetches its data files, and
    // put back at once so that later tests in the same process find the real folder.
    qputenv("PENDREL_SOURCE_DIR", source.path().toUtf8());
    shell.StartPhp();
    qputenv("PENDREL_SOURCE_DIR", oldSource);
    // qgetenv gives an empty value for a variable that is not set, so an empty old value is
    // restored by removing the variable.
    if (oldSource.isEmpty())
        qunsetenv("PENDREL_SOURCE_DIR");

    EXPECT_FALSE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("phphints.dat"))));
    EXPECT_TRUE(shell.Main->FPhpHints.IsEmpty());
    // The two tables load independently: without the hints the descriptions are still there, and
    // the notice names only the file that is missing.
    EXPECT_FALSE(shell.Main->FPhpDescriptions.IsEmpty());
    EXPECT_TRUE(shell.Main->SBPanels[5]->text().contains(QStringLiteral("phphints.dat")))
        << shell.Main->SBPanels[5]->text().toStdString();
    EXPECT_FALSE(shell.Main->SBPanels[5]->text().contains(QStringLiteral("phpdescr.dat")));
    EXPECT_TRUE(shell.Prompts.Records().empty()) << "no dialog";

    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Keys(QStringLiteral("strlen("));
    TParamCompletion *hint = shell.P->ParamCompletion1;
    // The hint would open when its timer runs out, so looking for it earlier would prove nothing.
    ASSERT_TRUE(memotest::WaitFor([hint] { return !hint->Timer()->isActive(); }, 10000));
    QApplication::processEvents();
    EXPECT_FALSE(hint->IsShowing());
    EXPECT_EQ(hint->Items()->Count(), 0);
}

TEST(FramePopups, TheMenuCommandsOpenBothPopupsAtTheCaretOnlyWithADocument)
{
    Popups shell;
    shell.StartPhp();
    TOrvishMain &main = *shell.Main;
    // The popup offers this one template only (the starter snippets are left out).
    main.TemplatePopup1->Templates()->Clear();
    TCodeTemplate *loop = main.TemplatePopup1->Templates()->Add();
    loop->SetName(QStringLiteral("fe"));
    loop->SetDescription(QStringLiteral("foreach loop"));
    loop->Code()->Add(QStringLiteral("foreach ($a as $v) {}"));

    shell.SetText(QStringLiteral("<?php\n$x = str_re"));
    shell.Trigger("CodeCompletion1");
    TAutoCompletePopup *list = shell.P->AutoCompletePopup1;
    ASSERT_TRUE(list->IsShowing());
    // In "$x = str_re" the word starts at column 5 while the caret stands at column 11, so the
    // start is the word's and not the caret's.
    EXPECT_EQ(list->StartPos(), QPoint(5, 1)) << "prepared at the word before the caret";
    EXPECT_EQ(Popups::Shown(list).size(), 2);
    shell.Key(Qt::Key_Escape);
    EXPECT_FALSE(list->IsShowing());

    shell.SetText(QStringLiteral("<?php\n\n"));
    shell.Trigger("Codetemplates1");
    ASSERT_TRUE(main.TemplatePopup1->IsShowing());
    // The template popup belongs to the main window and not to a document, so the command has to
    // attach it to the active memo before opening it.
    EXPECT_EQ(main.TemplatePopup1->SyntMemo(), shell.Memo);
    shell.Key(Qt::Key_Return);
    EXPECT_EQ(shell.Line(1), QStringLiteral("foreach ($a as $v) {}"));

    // Deleting a frame takes it out of the main window's list, so index 0 is the next one until
    // none is left. From here on shell.Frame points to a deleted object, and the helpers that work
    // on its memo may not be used.
    while (main.GetFrameCount() > 0)
        delete main.GetFrame(0);
    // Called directly, so that the state of the actions is brought up to date before the checks
    // without waiting for an event to do it.
    main.EnableDocumentActions();
    main.updateActions();
    EXPECT_FALSE(main.Action(QStringLiteral("CodeCompletion1"))->isEnabled());
    EXPECT_FALSE(main.Action(QStringLiteral("Codetemplates1"))->isEnabled());
}

} // namespace
