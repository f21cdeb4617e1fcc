/*
 * Checks that code asking the user something can run without a user. Callers reach the current
 * service through Prompts(), and a guard puts a script in its place, which hands out prepared
 * answers in order and records each question. A question with no answer left, or an answer that
 * does not fit, is noted as a problem and treated as if the dialog had been closed. The opener is
 * replaced by a recorder in the same way, and the wait cursor is checked as a nesting count.
 */
#include "Opener.h"
#include "Prompts.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TFont.h"
#include "WaitCursor.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// What a caller typically does: ask, then act on the answer.
QString AskAboutSaving(const QString &file)
{
    // A closed dialog gives mrCancel here, because the buttons include Cancel, and so ends in
    // "stay" with any other result not listed.
    switch (Prompts().MessageDlg("Save changes to " + file + "?", mtConfirmation, mbYesNoCancel | mbAll)) {
    case mrYes: return "save";
    case mrNo: return "discard";
    case mrAll: return "save all";
    default: return "stay";
    }
}

} // namespace

TEST(Prompts, ScriptedAnswersComeInOrderAndEveryQuestionIsRecorded)
{
    TScriptedPrompts script{TScriptedAnswer::Button(mrNo), TScriptedAnswer::Button(mrAll),
                            TScriptedAnswer::Choose({"/w/a.php", "/w/b.php"}, 2),
                            TScriptedAnswer::Enter("42"), TScriptedAnswer::Cancel()};
    // Adds a sixth answer behind the five above. It is used by the last question, about c.php, so
    // the six questions below use up the script exactly.
    script << mrYes;
    TPromptsGuard guard(script);

    EXPECT_EQ(AskAboutSaving("a.php"), "discard");
    EXPECT_EQ(AskAboutSaving("b.php"), "save all");

    // The request carries data both ways: title, filter and MultiSelect go in, and the chosen
    // files and filter index come back in the same object.
    TFileDialogRequest open;
    open.Title = "Open";
    open.Filter = "PHP files|*.php|All files|*.*";
    open.MultiSelect = true;
    ASSERT_TRUE(Prompts().OpenFileDialog(open));
    EXPECT_EQ(open.Files, QStringList({"/w/a.php", "/w/b.php"}));
    // With several files chosen, FileName is the first of them.
    EXPECT_EQ(open.FileName, "/w/a.php");
    EXPECT_EQ(open.FilterIndex, 2);

    QString line = "1";
    EXPECT_TRUE(Prompts().InputQuery("Go to line", "Line number", line));
    EXPECT_EQ(line, "42");
    QString folder = "/start";
    EXPECT_FALSE(Prompts().SelectFolder("Choose folder", folder));
    EXPECT_EQ(folder, "/start") << "a cancelled chooser leaves the value";
    EXPECT_EQ(AskAboutSaving("c.php"), "save");

    EXPECT_EQ(script.Messages(), QStringList({"Save changes to a.php?", "Save changes to b.php?", "Save changes to c.php?"}));
    ASSERT_EQ(script.Records().size(), 6u);
    const TPromptRecord &first = script.Records().front();
    EXPECT_EQ(first.Type, mtConfirmation);
    EXPECT_EQ(first.Buttons, mbYesNoCancel | mbAll);
    EXPECT_EQ(first.Result, mrNo);
    // Records are kept in the order asked, counted from 0: two messages, the file dialog, the line
    // query, the folder chooser and the last message.
    EXPECT_EQ(script.Records()[2].Kind, TPromptKind::OpenFile);
    EXPECT_EQ(script.Records()[2].Request.Filter, "PHP files|*.php|All files|*.*");
    EXPECT_EQ(script.Records()[4].Result, mrCancel);
    EXPECT_TRUE(script.Problems().isEmpty());
    EXPECT_EQ(script.Remaining(), 0u);
}

TEST(Prompts, UnforeseenQuestionsAndMisfitAnswersAreProblems)
{
    // Neither answer fits its question, and the third question finds no answer left, which makes
    // the three problems counted below.
    TScriptedPrompts script{TScriptedAnswer::Button(mrAll), TScriptedAnswer::Choose({"/a", "/b"})};
    TPromptsGuard guard(script);
    // "All" is no button of a Yes/No question: answered as closed (No).
    EXPECT_EQ(Prompts().MessageDlg("Replace?", mtConfirmation, mbYesNo), mrNo);
    // MultiSelect is not set, so an answer with two files does not fit and the dialog counts as
    // cancelled.
    TFileDialogRequest single;
    EXPECT_FALSE(Prompts().SaveFileDialog(single));
    EXPECT_EQ(Prompts().MessageDlg("Unexpected", mtError, mbOK), mrOk);
    EXPECT_EQ(script.Problems().size(), 3);
}

TEST(Prompts, ClosingADialogAnswersCancelElseNoElseOk)
{
    struct Case {
        TMsgDlgButtons buttons;
        // Cancel comes first, then No, then OK. Sets with none of these still need a result: Abort
        // for Abort/Retry/Ignore, Yes for Yes/All, and OK for an empty set.
        TModalResult escape;
    } cases[] = {
        {mbYesNoCancel, mrCancel}, {mbYesNo, mrNo}, {mbOK, mrOk}, {mbOKCancel, mrCancel},
        {mbAbort | mbRetry | mbIgnore, mrAbort}, {mbYes | mbAll, mrYes}, {TMsgDlgButtons(), mrOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.buttons));
        EXPECT_EQ(EscapeResult(c.buttons), c.escape);
        // Without a service the stand-in answers the same way.
        EXPECT_EQ(Prompts().MessageDlg("no one asked", mtWarning, c.buttons), c.escape);
    }
    // "Yes to all" and "All" are different buttons and must keep different results.
    EXPECT_EQ(ModalResultOf(mbYesToAll), 10);
    EXPECT_EQ(ModalResultOf(mbAll), 8);
    EXPECT_EQ(DefaultCaption(mtConfirmation), "Confirm");
}

TEST(Prompts, AScriptedDialogActionRunsOnTheDialogAndGivesTheAnswer)
{
    // A plain object is enough to stand for the dialog, since the script does not show it but only
    // passes it to the action.
    QObject dialog;
    dialog.setObjectName("SomeDlg");
    TScriptedPrompts script;
    script.Add(TScriptedAnswer::Act([&](QObject *shown) {
        EXPECT_EQ(shown, &dialog);
        // Questions the dialog asks meanwhile take the next answers.
        EXPECT_EQ(Prompts().MessageDlg("Inner", mtError, mbOK), mrOk);
        return mrYes;
    }));
    // Meant for the question asked inside the action. The action itself is already taken off the
    // script when it runs, so this is the next answer in line.
    script << mrOk;
    TPromptsGuard guard(script);
    EXPECT_EQ(Prompts().ShowModal(&dialog), mrYes);
    ASSERT_EQ(script.Records().size(), 2u);
    // The inner question is finished first and therefore recorded first. The dialog follows once
    // its action has returned a result.
    EXPECT_EQ(script.Records()[0].Text, "Inner");
    EXPECT_EQ(script.Records()[1].Kind, TPromptKind::Dialog);
    // A dialog has no message, so its object name is recorded as the text.
    EXPECT_EQ(script.Records()[1].Text, "SomeDlg");
    EXPECT_EQ(script.Records()[1].Result, mrYes);
    EXPECT_TRUE(script.Problems().isEmpty());
}

TEST(Prompts, FontAndColourChoosersAnswerFromTheScriptAndKeepTheValueWhenCancelled)
{
    // The font answer is a function that edits the caller's font in place, so attributes it does
    // not touch stay as they were. The colour answer simply replaces the value.
    TScriptedPrompts prompts{TScriptedAnswer::PickFont([](TFont &Font) { Font.SetName(QStringLiteral("Serif")); }),
                             TScriptedAnswer::Cancel(), TScriptedAnswer::PickColor(clTeal), TScriptedAnswer::Cancel()};
    TFont font;
    EXPECT_TRUE(prompts.ChooseFont(font));
    EXPECT_EQ(font.Name(), QStringLiteral("Serif"));
    EXPECT_FALSE(prompts.ChooseFont(font));
    EXPECT_EQ(font.Name(), QStringLiteral("Serif"));
    TColor color = clRed;
    EXPECT_TRUE(prompts.ChooseColor(color));
    EXPECT_EQ(color, clTeal);
    EXPECT_FALSE(prompts.ChooseColor(color));
    EXPECT_EQ(color, clTeal);
    // The fifth question meets a script of four answers. It is refused like a cancelled one but
    // also counts as a problem, and it is still recorded.
    EXPECT_FALSE(prompts.ChooseColor(color)); // unforeseen
    EXPECT_EQ(prompts.Problems().size(), 1);
    ASSERT_EQ(prompts.Records().size(), 5u);
    EXPECT_EQ(prompts.Records()[0].Kind, TPromptKind::Font);
    EXPECT_EQ(prompts.Records()[2].Kind, TPromptKind::Color);

    // A service without choosers answers that nothing was chosen.
    platform::SetPrompts(nullptr);
    EXPECT_FALSE(platform::Prompts().ChooseColor(color));
    EXPECT_FALSE(platform::Prompts().ChooseFont(font));
}

TEST(Prompts, FileFiltersBecomeNameFilters)
{
    struct Case {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"PHP files (*.php)|*.php;*.php3|All files|*.*", {"PHP files (*.php) (*.php *.php3)", "All files (*)"}},
        {"Text|*.txt", {"Text (*.txt)"}},
        {"Odd|", {"Odd (*)"}},
        {"", {}},
        {"Dangling caption", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FileFilterToNameFilters(c.filter), c.expected);
    }
}

TEST(Opener, RecordsWhatWouldBeOpened)
{
    // Declared outside the guard's scope, so its list can still be read after the guard has gone.
    TRecordingOpener recorder;
    {
        TOpenerGuard guard(recorder);
        EXPECT_TRUE(Opener().OpenUrl(QUrl("http://localhost:8080/index.php")));
        // From here calls report failure but are still recorded, hence two entries below.
        recorder.SetAccept(false);
        EXPECT_FALSE(Opener().OpenDocument("/tmp/help page.html"));
    }
    ASSERT_EQ(recorder.Opened().size(), 2u);
    // The path is kept as a file URL, and the blank in its name must survive the way there and
    // back.
    EXPECT_EQ(recorder.Opened()[1].toLocalFile(), "/tmp/help page.html");
    EXPECT_FALSE(Opener().OpenUrl(QUrl("http://x/"))) << "without an opener nothing opens";
}

TEST(WaitCursor, NestsAndIgnoresUnmatchedEnds)
{
    EXPECT_EQ(WaitCursorDepth(), 0);
    // An end without a begin must leave the depth at 0. At -1 the next begin would only bring it
    // back to 0, and that wait would not count.
    EndWaitCursor();
    EXPECT_EQ(WaitCursorDepth(), 0);
    {
        // The object counts as one begin, and leaving its scope as one end. The depth goes 1, 2
        // with the call below, 1 after its end, and 0 when the block closes.
        TWaitCursor outer;
        BeginWaitCursor();
        EXPECT_EQ(WaitCursorDepth(), 2);
        EndWaitCursor();
    }
    EXPECT_EQ(WaitCursorDepth(), 0);
}
