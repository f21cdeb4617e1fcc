/*
 * Keeps three things in step: the snippet table, the list of code blocks and the templates of the
 * popup. The table belongs to a holder object under the window and is created when first asked
 * for. Saving a selection appends one record and shows it in both places at once, while
 * customizing writes the table, shows the dialog, reloads the popup, refills both places and
 * writes again. The popup is only ever appended to here, so the order of reloading and filling
 * matters.
 */
#include "CodeTemplateActions.h"

#include "CodeLists.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "NewCodeTemplateDialog.h"
#include "OrvishMain.h"
#include "SnippetDialog.h"
#include "SnippetStore.h"

#include "vxSyntMemo.h"
#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include "ProgramFolders.h"
#include "Prompts.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

constexpr int kSnippetImage = 648;

// The table lives as long as the window.
class TSnippetHolder : public QObject {
public:
    explicit TSnippetHolder(QObject *Parent) : QObject(Parent) { setObjectName(QStringLiteral("SnippetHolder")); }
    TSnippetStore Store;
};

QListWidget *CodeList(TOrvishMain &Main)
{
    return Main.findChild<QListWidget *>(QStringLiteral("AdvCodeList2"));
}

void AddToPanels(TOrvishMain &Main, const TSnippet &Snippet)
{
    if (QListWidget *list = CodeList(Main)) {
        // Giving the list to the constructor appends the item, so no separate add is needed.
        auto *item = new QListWidgetItem(Snippet.Name, list);
        item->setData(Qt::UserRole, Snippet.Code);
        // The block delegate reads this role as the index of the picture it paints.
        item->setData(Qt::UserRole + 1, kSnippetImage);
        item->setToolTip(Snippet.Code);
    }
    TCodeTemplate *codeTemplate = Main.TemplatePopup1->Templates()->Add();
    codeTemplate->SetName(Snippet.Name);
    codeTemplate->SetDescription(Snippet.Description);
    // Lines are parted at CR LF, and each part becomes one line of the template; code without that
    // pair is added as a single line.
    for (const QString &line : Snippet.Code.split(QStringLiteral("\r\n")))
        codeTemplate->Code()->Add(line);
}

TfrmCodeT *SnippetDialog(TOrvishMain &Main)
{
    return Main.findChild<TfrmCodeT *>(QStringLiteral("frmCodeT"), Qt::FindDirectChildrenOnly);
}

void InsertSelectedBlock(TOrvishMain &Main, QListWidget &List)
{
    TEditorFrame *frame = Main.GetActiveFrame();
    QListWidgetItem *item = List.currentItem();
    // Does nothing without an active document or a current block.
    if (!frame || !item)
        return;
    frame->EditorMaster->InsertText(item->data(Qt::UserRole).toString());
    // The focus moves to the editor, so typing goes on there after the double-click.
    frame->EditorMaster->setFocus();
}

} // namespace

// Empties the list but not the popup. Before a second call the popup has to be loaded afresh, or
// each snippet would stand in it twice.
void FillPanels(TOrvishMain &Main)
{
    if (QListWidget *list = CodeList(Main))
        list->clear();
    for (const TSnippet &snippet : Snippets(Main).Records())
        AddToPanels(Main, snippet);
}

TSnippetStore &Snippets(TOrvishMain &Main)
{
    // Later calls find the same holder by its name, so every user of the window shares one table.
    // The returned reference is valid as long as the window.
    auto *holder = Main.findChild<TSnippetHolder *>(QStringLiteral("SnippetHolder"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TSnippetHolder(&Main);
    return holder->Store;
}

void LoadSnippets(TOrvishMain &Main)
{
    TSnippetStore &store = Snippets(Main);
    // An empty message means success. After a warning the start goes on, and the panels are filled
    // with whatever records the table holds.
    const QString message = store.Open(platform::ProfileFile(QLatin1String(TSnippetStore::kFileName)));
    if (!message.isEmpty())
        platform::Prompts().MessageDlg(message, mtWarning, mbOK);
    // The dialog is made once, here, and every customize command shows the same one.
    if (!SnippetDialog(Main))
        new TfrmCodeT(store, &Main);
    FillPanels(Main);
}

void CustomizeCodeTemplates1Click(TOrvishMain &Main)
{
    TSnippetStore &store = Snippets(Main);
    // Pending changes (or a missing file) are written before the dialog shows.
    app::Guarded("snippets2.dat", [&store] { store.Close(); });
    TfrmCodeT *dialog = SnippetDialog(Main);
    // Covers a call made before LoadSnippets has created the dialog. The window owns it, so it is
    // kept for the next time.
    if (!dialog)
        dialog = new TfrmCodeT(store, &Main);
    dialog->FormShow();
    platform::Prompts().ShowModal(dialog);
    // The popup gets the codetemplates.ini templates back before the snippets.
    app::Guarded("codetemplates.ini", [&Main] { Main.LoadCodeTemplates(); });
    FillPanels(Main);
    // Writes what was changed in the dialog now, without waiting for the program's exit.
    app::Guarded("snippets2.dat", [&store] { store.Close(); });
}

void CloseSnippets(TOrvishMain &Main)
{
    Snippets(Main).Close();
}

void savesnippetExecute(TOrvishMain &Main)
{
    TEditorFrame *frame = Main.GetActiveFrame();
    Tfrmtempate dialog(&Main);
    // With no active document the code box starts empty and the user can still type a snippet.
    if (frame)
        dialog.DBMemo1->setPlainText(frame->EditorMaster->GetSelText());
    // Both the modal result and the dialog's own result must say yes; otherwise nothing is stored.
    if (platform::Prompts().ShowModal(&dialog) != mrOk || dialog.result() != QDialog::Accepted)
        return;
    const TSnippet &snippet = Snippets(Main).Append(dialog.DBEdit1->text(), dialog.DBEdit2->text(),
                                                    dialog.DBMemo1->toPlainText());
    // Adds just the new record. FillPanels would append all the older snippets to the popup a
    // second time.
    AddToPanels(Main, snippet);
}

void InstallCodeTemplateActions(TOrvishMain &Main)
{
    // The second function tells whether the command is enabled: a document must be active and have
    // a selection.
    Main.BindAction(QStringLiteral("savesnippet"), [&Main] { savesnippetExecute(Main); }, [&Main] {
        TEditorFrame *frame = Main.GetActiveFrame();
        return frame && frame->EditorMaster->HasSelection();
    });
    Main.BindAction(QStringLiteral("CustomizeCodeTemplates1"), [&Main] { CustomizeCodeTemplates1Click(Main); });
    if (QAction *action = Main.Action(QStringLiteral("savesnippet")))
        Main.PopupMenu2->addAction(action);
    InstallCodeLists(Main);
    if (QListWidget *list = CodeList(Main)) {
        // A list without a parent, or whose parent has no box layout, gets no button; the
        // double-click below is connected all the same.
        if (auto *layout = qobject_cast<QBoxLayout *>(list->parentWidget() ? list->parentWidget()->layout() : nullptr)) {
            auto *customize = new QToolButton(list->parentWidget());
            customize->setObjectName(QStringLiteral("AdvToolBarButton4"));
            customize->setText(QStringLiteral("Customize Code Tempates"));
            layout->insertWidget(0, customize);
            QObject::connect(customize, &QToolButton::clicked, &Main, [&Main] {
                app::Guarded("AdvToolBarButton4Click", [&Main] { CustomizeCodeTemplates1Click(Main); });
            });
        }
        // The clicked item is not used: the handler inserts the list's current item.
        QObject::connect(list, &QListWidget::itemDoubleClicked, &Main, [&Main, list](QListWidgetItem *) {
            app::Guarded("AdvCodeList2DblClick", [&Main, list] { InsertSelectedBlock(Main, *list); });
        });
    }
}
