// "Macros Edit" as a user meets it, offscreen: names, commands, dragging, playing, files, and
// what reaches the recorder on OK and Cancel.

#include "SyntMemoTestSupport.h"

#include "vxMacroCmdEditDlg.h"
#include "vxMacroEditDlg.h"
#include "vxMacroRec.h"
#include "vxToolDialogs.h"

#include "ScriptedPrompts.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Events = QList<QPair<int, QString>>;

// Returns the macro as a unique_ptr so that the call can be passed straight to Add, which then
// owns the record. Events keep the order of List.
std::unique_ptr<TMacroRecord> Macro(const QString &Name, const Events &List)
{
    auto macro = std::make_unique<TMacroRecord>();
    macro->Name = Name;
    for (const auto &event : List)
        macro->AddEvent(event.first, event.second);
    return macro;
}

// Gives one line per macro in list order, such as "second: 5="; an unnamed macro without events is
// ": ". The command number is filled in before the data, so a percent sign in the data is not
// taken for a placeholder.
QStringList Dump(const TvxMacroRecorder &Recorder)
{
    QStringList out;
    for (int m = 0; m < Recorder.Count(); ++m) {
        QStringList events;
        const TMacroRecord &macro = *Recorder.Items(m);
        for (int i = 0; i < macro.Count(); ++i)
            events << QStringLiteral("%1=%2").arg(macro.Events(i).Command).arg(macro.Events(i).Data);
        out << macro.Name + QStringLiteral(": ") + events.join(QStringLiteral(", "));
    }
    return out;
}

// Turns the 0 of a rejected QDialog into mrCancel, so that a scripted answer can return how the
// dialog was closed by its own buttons.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// The widgets of one "Macros Edit" dialog, found as a user sees them.
struct EditView {
    // Not owned. The view caches nothing and looks its widgets up by object name on each call, so
    // it works for the fixture's dialog as well as for one that exists just during a scripted
    // answer.
    QDialog *Dialog;

    QListWidget *Macros() const { return Dialog->findChild<QListWidget *>(QStringLiteral("lbMacros")); }
    QTreeWidget *Commands() const { return Dialog->findChild<QTreeWidget *>(QStringLiteral("lvCommands")); }
    QPushButton *Button(const char *Name) const
    {
        auto *button = Dialog->findChild<QPushButton *>(QLatin1String(Name));
        // ASSERT_NE cannot be used in a function that returns a value, so a missing button is
        // reported here by name and the null is still returned.
        EXPECT_NE(button, nullptr) << Name;
        return button;
    }
    void Click(const char *Name) const { QTest::mouseClick(Button(Name), Qt::LeftButton); }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Macros()->count(); ++i)
            names << Macros()->item(i)->text();
        return names;
    }
    int SelectedMacro() const
    {
        const auto selected = Macros()->selectedItems();
        // The answer is -1 both for no selection and for several selected macros, so comparing
        // with a row number also proves that the selection is single.
        return selected.size() == 1 ? Macros()->row(selected.first()) : -1;
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < Commands()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = Commands()->topLevelItem(i);
            // Joins command number, data and description, as in "342|ab|Insert a whole string
            // (Data = PChar)". Empty data leaves two bars side by side.
            rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
        }
        return rows;
    }
    QList<int> SelectedRows() const
    {
        QList<int> rows;
        // Walks the rows from top to bottom, so the numbers come out ascending whatever the order
        // in which the rows were clicked.
        for (int i = 0; i < Commands()->topLevelItemCount(); ++i)
            if (Commands()->topLevelItem(i)->isSelected())
                rows << i;
        return rows;
    }
    // The point is in viewport coordinates, so mouse events at it must be sent to the list's
    // viewport and not to the list itself. The row has to exist, since its item is used unchecked.
    QPoint MacroAt(int Row) const { return Macros()->visualItemRect(Macros()->item(Row)).center(); }
    QPoint CommandAt(int Row) const { return Commands()->visualItemRect(Commands()->topLevelItem(Row)).center(); }
    void ClickMacro(int Row) const { QTest::mouseClick(Macros()->viewport(), Qt::LeftButton, {}, MacroAt(Row)); }
    void ClickCommand(int Row, Qt::KeyboardModifiers Keys = {}) const
    {
        QTest::mouseClick(Commands()->viewport(), Qt::LeftButton, Keys, CommandAt(Row));
    }
    // A press and release, then the double click, as the system delivers one.
    static void DoubleClick(QWidget *Viewport, QPoint At)
    {
        // This first click also selects the row, so callers can double click a row that was not
        // the current one.
        QTest::mouseClick(Viewport, Qt::LeftButton, {}, At);
        QTest::mouseDClick(Viewport, Qt::LeftButton, {}, At);
        QTest::mouseRelease(Viewport, Qt::LeftButton, {}, At);
    }
    // Presses on one row, moves past the drag distance and releases on another.
    static void Drag(QWidget *Viewport, QPoint From, QPoint To)
    {
        QTest::mousePress(Viewport, Qt::LeftButton, {}, From);
        // Two pixels stay below Qt's default drag distance of 10; the move to the midpoint is the
        // one meant to start the drag. When From equals To, the midpoint is From again and the
        // distance is not passed.
        QTest::mouseMove(Viewport, From + QPoint(0, 2));
        QTest::mouseMove(Viewport, (From + To) / 2);
        QTest::mouseMove(Viewport, To);
        QTest::mouseRelease(Viewport, Qt::LeftButton, {}, To);
    }
    // Enabled state of every action, in the order Play, Rename, Delete, Add, Change, Add command,
    // Delete commands, Clear.
    QString Enabled() const
    {
        QString out;
        // The order of these names fixes the meaning of each position in the expected strings. For
        // example, "11110101" says that Change and Delete commands are off and the other six are
        // on.
        for (const char *name : {"btnPlay", "btnRename", "btnDelete", "btnAdd", "btnCmdChange", "btnCmdAdd", "btnCmdDelete", "btnCmdClear"})
            out += Button(name)->isEnabled() ? u'1' : u'0';
        return out;
    }
};

// A command hook that notes what the control runs.
class Seen : public QObject, public IvxCommandHook {
    Q_OBJECT
public:
    QList<int> Commands;
    // Notes the number just before the command runs and leaves the flag alone, so watching does
    // not change what the control does.
    void BeforeCommand(int Command, const QVariant &, bool &) override { Commands << Command; }
    void AfterCommand(int, const QVariant &, bool &) override {}
    void CommandEnabled(int, const QVariant &, bool &) override {}
};

class MacroEditDlg : public memotest::WithApp, public ::testing::Test {
protected:
    MacroEditDlg()
    {
        // The unnamed macro carries one command without data, one with text and one with a point.
        // Together with a one-command macro and an empty one, this covers the shapes the dialog
        // has to show.
        Source.Add(Macro("", {{1, ""}, {342, "ab"}, {17, "3;1"}}));
        Source.Add(Macro("second", {{5, ""}}));
        Source.Add(Macro("third", {}));
    }

    // A dialog holding a copy of Source, shown.
    void Open()
    {
        // The macros are put into the dialog's recorder behind its widgets, so Reload has to
        // follow to fill the lists. Later edits change that copy, and Source stays as it was for
        // comparison.
        Dialog.Recorder()->Assign(&Source);
        Dialog.Reload();
        Dialog.show();
    }

    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    TvxMacroRecorder Source;
    TvxMacroEditDlg Dialog;
    EditView View{&Dialog};
};

TEST_F(MacroEditDlg, NamesRenameDeleteAndAdd)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Macros Edit"));
    // "<Unnamed>" is display text for an empty name; the record itself keeps an empty string, as
    // the check on Items(1) below shows.
    EXPECT_EQ(View.Names(), (QStringList{"<Unnamed>", "second", "third"}));
    EXPECT_EQ(View.SelectedMacro(), 0);
    EXPECT_EQ(View.Rows(), (QStringList{"1||Move cursor left one char", "342|ab|Insert a whole string (Data = PChar)",
                                        "17|3;1|Move cursor to specified position"}));

    // Rename by the button, then by a double click; an empty name is allowed.
    Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("first")));
    // The click returns after the name question has been answered, so the scripted answer has to
    // be queued before it. The same order holds for each prompt in these tests.
    View.Click("btnRename");
    ASSERT_EQ(Prompts.Records().size(), 1u);
    EXPECT_EQ(Prompts.Records()[0].Kind, TPromptKind::Input);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Macro Name"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Enter macro name"));
    // Entering an empty text is a valid answer and clears the name "second", unlike Cancel, which
    // leaves the name alone.
    Prompts.Add(TScriptedAnswer::Enter(QString()));
    EditView::DoubleClick(View.Macros()->viewport(), View.MacroAt(1));
    EXPECT_EQ(View.Names(), (QStringList{"first", "<Unnamed>", "third"}));
    Prompts.Add(TScriptedAnswer::Cancel());
    View.Click("btnRename");
    EXPECT_EQ(Dialog.Recorder()->Items(1)->Name, QString()) << "a cancelled question changes nothing";

    // Deleting selects the same row, or the last one.
    View.ClickMacro(1);
    View.Click("btnDelete");
    EXPECT_EQ(View.Names(), (QStringList{"first", "third"}));
    EXPECT_EQ(View.SelectedMacro(), 1);
    // Row 1 was the last of two, so there is no row left at that index and the selection falls
    // back to row 0, the macro "first" with its three commands.
    View.Click("btnDelete");
    EXPECT_EQ(View.SelectedMacro(), 0);
    EXPECT_EQ(View.Rows().size(), 3) << "the commands follow the selected macro";

    // Adding appends an empty, unnamed macro and selects it.
    View.Click("btnAdd");
    EXPECT_EQ(View.Names(), (QStringList{"first", "<Unnamed>"}));
    EXPECT_EQ(View.SelectedMacro(), 1);
    EXPECT_TRUE(View.Rows().isEmpty());
    EXPECT_EQ(Dialog.Recorder()->Items(1)->Count(), 0);

    // Two macros are left here, so two clicks empty the list. The second one works without a new
    // selection because deleting selects a remaining row.
    View.Click("btnDelete");
    View.Click("btnDelete");
    EXPECT_TRUE(View.Names().isEmpty());
    EXPECT_EQ(View.Enabled(), QStringLiteral("00010000")) << "only Add without macros";
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(MacroEditDlg, CommandButtonsFollowTheSelection)
{
    Open();
    // Read by position: Play, Rename, Delete and Add are on, Change is off, Add command is on,
    // Delete commands is off and Clear is on.
    EXPECT_EQ(View.Enabled(), QStringLiteral("11110101")) << "a macro with commands, none selected";
    View.ClickCommand(1);
    EXPECT_EQ(View.Enabled(), QStringLiteral("11111111"));
    // Control adds row 2 to the selected row 1. Delete commands accepts the pair, while Change
    // goes off.
    View.ClickCommand(2, Qt::ControlModifier);
    EXPECT_EQ(View.Enabled(), QStringLiteral("11110111")) << "Change wants exactly one";
    View.ClickMacro(2);
    // Play stays on for a macro without commands. What goes off compared with a filled macro is
    // Clear, as there is nothing to remove.
    EXPECT_EQ(View.Enabled(), QStringLiteral("11110100")) << "an empty macro";
    Dialog.SetAllowPlay(false);
    EXPECT_EQ(View.Enabled().left(1), QStringLiteral("0"));

    // Change: the command dialog opens on the row's command and data.
    View.ClickMacro(0);
    View.ClickCommand(1);
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = static_cast<TvxMacroCmdEditDlg *>(Object);
        EXPECT_EQ(dialog->Command(), 342);
        EXPECT_EQ(dialog->Data(), QStringLiteral("ab"));
        dialog->SetCommand(341);
        dialog->SetData(QStringLiteral("z"));
        // The scripted answer runs in place of the modal loop, so the dialog must be shown by hand
        // before its button can be clicked. The click also passes the data check: 341 wants one
        // character and "z" is one.
        dialog->show();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    View.Click("btnCmdChange");
    EXPECT_EQ(View.Rows()[1], QStringLiteral("341|z|Insert a character at current position (Data = PChar)"));
    EXPECT_EQ(View.SelectedRows(), QList<int>{1});

    // A double click on a command changes it too; Cancel keeps it.
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        // Seeing 17 here proves that the double click opened row 2 and not row 1, which was
        // selected before it.
        EXPECT_EQ(static_cast<TvxMacroCmdEditDlg *>(Object)->Command(), 17);
        return mrCancel;
    }));
    EditView::DoubleClick(View.Commands()->viewport(), View.CommandAt(2));
    EXPECT_EQ(View.Rows()[2], QStringLiteral("17|3;1|Move cursor to specified position"));

    // Add: nothing preselected; the new row is appended and selected.
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = static_cast<TvxMacroCmdEditDlg *>(Object);
        EXPECT_EQ(dialog->Command(), 0);
        dialog->SetCommand(573);
        dialog->SetData(QStringLiteral("second"));
        // Closes the dialog directly instead of through btnOK, so it does not have to be shown
        // first.
        dialog->accept();
        return ResultOf(dialog);
    }));
    View.Click("btnCmdAdd");
    ASSERT_EQ(View.Rows().size(), 4);
    EXPECT_EQ(View.Rows()[3], QStringLiteral("573|second|Play macro"));
    EXPECT_EQ(View.SelectedRows(), QList<int>{3});

    // Delete several, then clear.
    View.ClickCommand(0);
    // The rows are now 1, 341, 17 and 573, and the first and third are selected. Removing them by
    // index from the top would shift the rest up after the first removal and take 573 instead of
    // 17, so the surviving pair checks that too.
    View.ClickCommand(2, Qt::ControlModifier);
    View.Click("btnCmdDelete");
    EXPECT_EQ(View.Rows(), (QStringList{"341|z|Insert a character at current position (Data = PChar)", "573|second|Play macro"}));
    // The last four positions are Change, Add command, Delete commands and Clear. Nothing is
    // selected after the deletion, so just Add command and Clear remain on.
    EXPECT_EQ(View.Enabled().right(4), QStringLiteral("0101"));
    View.Click("btnCmdClear");
    EXPECT_TRUE(View.Rows().isEmpty());
    EXPECT_EQ(View.Enabled().right(4), QStringLiteral("0100"));
    // The edits reach the dialog's recorder at once and not just the widgets; no OK was clicked in
    // this test.
    EXPECT_EQ(Dialog.Recorder()->Items(0)->Count(), 0);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(MacroEditDlg, DraggingMovesMacrosAndTheSingleSelectedCommand)
{
    Open();
    // The moved macro ends up at the index of the row it was dropped on, and the ones between move
    // up: rows 0, 1, 2 become 1, 2, 0.
    EditView::Drag(View.Macros()->viewport(), View.MacroAt(0), View.MacroAt(2));
    EXPECT_EQ(View.Names(), (QStringList{"second", "third", "<Unnamed>"}));
    EXPECT_EQ(View.SelectedMacro(), 2);
    EditView::Drag(View.Macros()->viewport(), View.MacroAt(1), View.MacroAt(1));
    EXPECT_EQ(View.Names(), (QStringList{"second", "third", "<Unnamed>"})) << "onto itself: nothing";

    // After the first drag the unnamed macro with the three commands sits at row 2, so it must be
    // selected again before its commands can be dragged.
    View.ClickMacro(2);
    View.ClickCommand(0);
    EditView::Drag(View.Commands()->viewport(), View.CommandAt(0), View.CommandAt(2));
    // Command 1 went from index 0 to index 2 and the other two moved up. The line starts with a
    // colon because the macro has no name.
    EXPECT_EQ(Dump(*Dialog.Recorder()).last(), QStringLiteral(": 342=ab, 17=3;1, 1="));
    EXPECT_EQ(View.SelectedRows(), QList<int>{2}) << "selected where it went";

    // With several selected nothing is dragged.
    View.ClickCommand(0);
    View.ClickCommand(1, Qt::ControlModifier);
    EditView::Drag(View.Commands()->viewport(), View.CommandAt(1), View.CommandAt(2));
    EXPECT_EQ(Dump(*Dialog.Recorder()).last(), QStringLiteral(": 342=ab, 17=3;1, 1="));
}

TEST_F(MacroEditDlg, ImportAndExportThroughTheFileChoosers)
{
    Open();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.mcs"));
    Prompts.Add(TScriptedAnswer::Choose({file}));
    View.Click("btnExport");
    ASSERT_EQ(Prompts.Records().size(), 1u);
    // This refers into the prompt records, so it is read before the next prompt adds another
    // record.
    const TFileDialogRequest &save = Prompts.Records()[0].Request;
    EXPECT_EQ(Prompts.Records()[0].Kind, TPromptKind::SaveFile);
    EXPECT_EQ(save.Title, QStringLiteral("Save Macros"));
    EXPECT_EQ(save.Filter, QStringLiteral("VX Macros files (*.mcs)|*.mcs"));
    EXPECT_EQ(save.DefaultExt, QStringLiteral("mcs"));
    TvxMacroRecorder saved;
    saved.LoadFromFile(file);
    // The exported file is loaded by a separate recorder and compared with Source, which the
    // dialog's copy still equals because nothing was edited.
    EXPECT_EQ(Dump(saved), Dump(Source));

    // Import replaces the list.
    TvxMacroRecorder other;
    other.Add(Macro("imported", {{2, ""}}));
    const QString otherFile = dir.filePath(QStringLiteral("other.mcs"));
    other.SaveToFile(otherFile);
    Prompts.Add(TScriptedAnswer::Choose({otherFile}));
    View.Click("btnImport");
    EXPECT_EQ(Prompts.Records()[1].Kind, TPromptKind::OpenFile);
    EXPECT_EQ(Prompts.Records()[1].Request.Title, QStringLiteral("Import Macros"));
    EXPECT_EQ(Prompts.Records()[1].Request.Filter, QStringLiteral("VX Macros files (*.mcs)|*.mcs"));
    EXPECT_EQ(Prompts.Records()[1].Request.DefaultExt, QStringLiteral("mcs"));
    EXPECT_EQ(View.Names(), QStringList{"imported"});

    // A damaged file: the error is shown and what was read before it stays.
    QByteArray bytes = other.SaveToBytes();
    // The first byte belongs to the little-endian macro count, which was 1. The file now announces
    // two macros but holds one, so reading fails after "imported".
    bytes[0] = 2;
    QFile damaged(dir.filePath(QStringLiteral("damaged.mcs")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    // Two prompts follow from the one click, and the answers are used in order: first the file
    // chooser, then the error message.
    Prompts.Add(TScriptedAnswer::Choose({damaged.fileName()}));
    Prompts.Add(TScriptedAnswer::Button(mrOk));
    View.Click("btnImport");
    EXPECT_EQ(Prompts.Messages(), QStringList{"Invalid stream format"});
    // The second macro was already in the list when its missing name stopped the reading, so it
    // stays as an empty, unnamed one.
    EXPECT_EQ(View.Names(), (QStringList{"imported", "<Unnamed>"}));

    // Cancelled choosers do nothing.
    Prompts.Add(TScriptedAnswer::Cancel());
    View.Click("btnImport");
    EXPECT_EQ(View.Names().size(), 2);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

class ShowMacrosEdit : public MacroEditDlg {
protected:
    ShowMacrosEdit()
    {
        InstallToolDialogs();
        // Gives Source a control to play in, without which Play is disabled. Tool is plugged into
        // the same control and so sees whatever a macro runs there.
        Source.SetSyntMemo(&Memo);
        Memo.AddPlugin(&Tool);
    }
    TSyntaxMemo Memo;
    Seen Tool;
};

TEST_F(ShowMacrosEdit, PlayClosesWithOKAndTheCallerPlaysTheMacro)
{
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *dialog = static_cast<QDialog *>(Object);
        dialog->show();
        // This view wraps the dialog that ShowMacrosEditDlg created, not the fixture's own Dialog,
        // which takes no part in these tests.
        EditView view{dialog};
        view.ClickMacro(1);
        view.Click("btnPlay");
        EXPECT_FALSE(dialog->isVisible());
        return ResultOf(dialog);
    }));
    EXPECT_TRUE(ShowMacrosEditDlg(&Source, true));
    // Macro 1 is "second" and holds the single command 5. The dialog is gone by the time this list
    // is read, so what counts is that the call itself played the chosen macro.
    EXPECT_EQ(Tool.Commands, QList<int>{5});
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("MacroEditDlg"));

    // Not allowed to play, or no control to play in: Play is disabled.
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        EXPECT_FALSE(EditView{static_cast<QDialog *>(Object)}.Button("btnPlay")->isEnabled());
        return mrCancel;
    }));
    EXPECT_FALSE(ShowMacrosEditDlg(&Source, false));
    TvxMacroRecorder detached;
    // Assign copies the macros but not the control, so detached has commands to show and nowhere
    // to play them.
    detached.Assign(&Source);
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        EXPECT_FALSE(EditView{static_cast<QDialog *>(Object)}.Button("btnPlay")->isEnabled());
        return mrCancel;
    }));
    EXPECT_FALSE(detached.Customize());
    // No answer is queued for this call: a null recorder is refused before a dialog is opened.
    EXPECT_FALSE(ShowMacrosEditDlg(nullptr, true));
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(ShowMacrosEdit, OKHandsTheEditsBackAndCancelLeavesTheRecorderAsItWas)
{
    const QStringList before = Dump(Source);
    // Deletes the selected first macro and appends an empty one, so the list keeps its length but
    // not its content. Both answers below make the same edits and differ just in the button that
    // ends them.
    auto edit = [](QObject *Object) {
        auto *dialog = static_cast<QDialog *>(Object);
        dialog->show();
        EditView view{dialog};
        view.Click("btnDelete");
        view.Click("btnAdd");
    };
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        edit(Object);
        QTest::mouseClick(EditView{static_cast<QDialog *>(Object)}.Button("btnCancel"), Qt::LeftButton);
        return ResultOf(Object);
    }));
    // The recording is started before the first Customize and left running on purpose: Cancel must
    // not disturb it, while taking over the edits on OK ends it.
    Source.StartRecord();
    EXPECT_FALSE(Source.Customize());
    EXPECT_EQ(Dump(Source), before);
    EXPECT_TRUE(Source.IsRecording()) << "Cancel touches nothing";

    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        edit(Object);
        QTest::mouseClick(EditView{static_cast<QDialog *>(Object)}.Button("btnOK"), Qt::LeftButton);
        return ResultOf(Object);
    }));
    EXPECT_TRUE(Source.Customize());
    // The trailing ": " is the macro added in the dialog. The deleted one was unnamed too, but it
    // would show its three commands.
    EXPECT_EQ(Dump(Source), (QStringList{"second: 5=", "third: ", ": "}));
    EXPECT_FALSE(Source.IsRecording());
    EXPECT_TRUE(Tool.Commands.isEmpty()) << "nothing played";
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

} // namespace

#include "vxMacroEditDlg_test.moc"
