/*
 * Lets a search over a command tree match by caption, by shortcut or by command number. FillDialog
 * puts the scope kept in FScope into the form, ReadDialog takes the user's choice back, and
 * MatchNode tests a node against that scope and the find text. CanAccept tries the shortcut or
 * number conversion before the form closes with OK, so MatchNode can quietly return false for text
 * that does not convert.
 */
#include "vxFInCmdTreeDlg.h"

#include "vxKeyMap.h"
#include "vxSysDialogs.h"

#include "Keys.h"
#include "Prompts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

// The image role is tested first because a category node keeps a plain number in the role where a
// command node keeps its pointer. The qobject_cast gives null for an object of another class.
TvxCommandItem *CommandItemOfNode(const QTreeWidgetItem *Node)
{
    if (!Node || Node->data(0, CmdImageRole).toInt() != 1)
        return nullptr;
    return qobject_cast<TvxCommandItem *>(Node->data(0, CmdItemRole).value<QObject *>());
}

// ---- TFindTextInCmdTreeDlg ----------------------------------------------------------------------------

TFindTextInCmdTreeDlg::TFindTextInCmdTreeDlg(QWidget *Parent) : TFindTextDlg(Parent)
{
    setObjectName(QStringLiteral("FindTextInCmdTreeDlg"));
    setWindowTitle(QStringLiteral("FindTextInCmdTreeDlg"));
    AllButton()->hide();
    ScopeGroup()->hide();
    // Takes the place of the base form's hidden group of the same title, which chooses between
    // global and selected text. The item order must match scCaption, scShortcut and scCommandID,
    // as the item index is used directly as the scope.
    FCommandScope = new TvxRadioGroup(
        QStringLiteral("Scope"), {QStringLiteral("&Caption"), QStringLiteral("&Shortcut"), QStringLiteral("C&ommand ID")},
        this);
    FCommandScope->setObjectName(QStringLiteral("rgCmdScope"));
    FGroups->insertWidget(0, FCommandScope, 1);
    QWidget::setTabOrder(DirectionGroup(), FCommandScope);
    QWidget::setTabOrder(FCommandScope, OriginGroup());
}

// The base check runs first, so an empty text gets its own warning and does not reach the
// conversions.
bool TFindTextInCmdTreeDlg::CanAccept()
{
    if (!TFindTextDlg::CanAccept())
        return false;
    const QString text = Text();
    switch (FCommandScope->ItemIndex()) {
    case TvxFindInCmdTreeDlg::scShortcut:
        // A result of 0 counts as "no shortcut". The text is trimmed in the same way in MatchNode,
        // so both see the same key.
        if (platform::TextToShortCut(text.trimmed()) == 0) {
            platform::Prompts().MessageDlg(QStringLiteral("Invalid shortcut."), mtError, mbOK);
            return false;
        }
        return true;
    case TvxFindInCmdTreeDlg::scCommandID: {
        int number = 0;
        if (!TryStrToInt(text, number)) {
            platform::Prompts().MessageDlg(InvalidIntegerMessage(text), mtError, mbOK);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// ---- TvxFindInCmdTreeDlg ------------------------------------------------------------------------------

TvxFindInCmdTreeDlg::TvxFindInCmdTreeDlg(QObject *AOwner) : TvxFindInTreeDialog(AOwner) {}

QDialog *TvxFindInCmdTreeDlg::CreateDialogForm()
{
    return new TFindTextInCmdTreeDlg(Control() ? Control()->window() : nullptr);
}

void TvxFindInCmdTreeDlg::FillDialog(QDialog *Form)
{
    TvxFindInTreeDialog::FillDialog(Form);
    // A form of another class is passed over, and FScope then keeps its value.
    if (auto *form = qobject_cast<TFindTextInCmdTreeDlg *>(Form))
        form->CommandScopeGroup()->SetItemIndex(FScope);
}

void TvxFindInCmdTreeDlg::ReadDialog(QDialog *Form)
{
    TvxFindInTreeDialog::ReadDialog(Form);
    if (auto *form = qobject_cast<TFindTextInCmdTreeDlg *>(Form))
        FScope = form->CommandScopeGroup()->ItemIndex();
}

bool TvxFindInCmdTreeDlg::MatchNode(QTreeWidgetItem *Node)
{
    switch (FScope) {
    case scShortcut: {
        const TvxCommandItem *item = CommandItemOfNode(Node);
        const TShortCut key = platform::TextToShortCut(FindText().trimmed());
        // Without the test for 0, unconvertible text would match a key entry whose shortcut is 0.
        if (!item || key == 0)
            return false;
        // One matching key is enough: searching for Ctrl+K finds a command whose keystroke is
        // Ctrl+K followed by Ctrl+B.
        for (int i = 0; i < item->KeyStrokes()->Count(); ++i) {
            const TKeyDefs *keys = item->KeyStrokes()->GetItem(i)->KeyDefs();
            for (int k = 0; k < keys->Count(); ++k)
                if (keys->GetItem(k)->ShortCut() == key)
                    return true;
        }
        return false;
    }
    case scCommandID: {
        const TvxCommandItem *item = CommandItemOfNode(Node);
        int number = 0;
        return item && TryStrToInt(FindText(), number) && item->Command() == number;
    }
    default:
        return TvxFindInTreeDialog::MatchNode(Node);
    }
}
