/*
 * Manages the stored MySQL connections, the schema tree and the insertion of names into the
 * editor. Choosing a connection copies its record into the parameters of MyConnection1, opens it
 * and fills the tree. Creating or editing one first goes through a modal dialog; the list is then
 * saved and reloaded, and unless the record was deleted the same choice step follows. The box's
 * index is used directly as the index into the connection list, so both must keep the same order.
 */
#include "MysqlPanel.h"

#include "SchemaTree.h"
#include "frmmysql.h"

#include "EditorFrame.h"
#include "MainImages.h"
#include "OrvishMain.h"
#include "RunOptionsDialog.h"

#include "ImageList.h"
#include "IniFile.h"
#include "Opener.h"
#include "Prompts.h"
#include "WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QSignalBlocker>
#include <QUrl>

#include "vxSyntMemo.h"

namespace {

// The names must match the commands that InstallMysql binds with its connected condition.
constexpr const char *kConnectionActions[] = {"sqledit", "sqlexecute", "sqlbuild", "sqlinsert"};

QIcon MainImage(const TOrvishMain &Main, int Index)
{
    return Main.files ? QIcon(QPixmap::fromImage(Main.files->Image(Index))) : QIcon();
}

// Only a web address goes to the browser: the opener would start a local program's path as well.
bool IsWebAddress(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    // A drive path such as C:/x parses with the scheme c, and a bare host and path has no web
    // scheme; both are refused, as is a web scheme without a host.
    return Url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !Url.host().isEmpty();
}

// The tree takes the place of the form's stand-in of the same name.
TSchemaTree *PlaceTree(TOrvishMain &Main)
{
    auto *tree = new TSchemaTree(MainImage(Main, mainimages::SchemaTable), MainImage(Main, mainimages::SchemaField));
    QWidget *standIn = Main.findChild<QWidget *>(QStringLiteral("treesql"));
    if (standIn && standIn->parentWidget() && standIn->parentWidget()->layout()) {
        // replaceWidget hands the old layout item to its caller and does not delete the replaced
        // widget, so both are deleted here.
        delete standIn->parentWidget()->layout()->replaceWidget(standIn, tree);
        delete standIn;
    } else {
        // Without a layout to go into, the tree still exists, hidden and owned by the form, so the
        // other methods can use FTree without a null check.
        tree->setParent(&Main);
        tree->hide();
    }
    return tree;
}

} // namespace

TMysqlPanel::TMysqlPanel(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("MysqlPanel"));
    FBox = Main.cbsql;
    FTree = PlaceTree(Main);
}

// The connection closes with the panel; its hooks belong to the window that is going.
TMysqlPanel::~TMysqlPanel() = default;

// Finds the panel by the name its constructor sets, among the form's direct children; gives null
// while there is no panel.
TMysqlPanel *MysqlPanelOf(const TOrvishMain &Main)
{
    return Main.findChild<TMysqlPanel *>(QStringLiteral("MysqlPanel"), Qt::FindDirectChildrenOnly);
}

void TMysqlPanel::SetActionsEnabled(bool Enabled)
{
    FActionsEnabled = Enabled;
    for (const char *name : kConnectionActions)
        if (QAction *action = FMain.Action(QLatin1String(name)); action && FMain.IsBuilt(QLatin1String(name)))
            action->setEnabled(Enabled);
    FMain.RequestUpdate();
}

// Returns true when the list changed and has to be saved, which covers both OK and deletion;
// FConfirmed tells the two apart. A negative Index means a new connection: its record is added
// before the dialog opens and taken out again unless OK is chosen. In a list of three it gets
// index 3.
bool TMysqlPanel::EditMysqlConnection(int Index)
{
    TFTPSiteList<TFTPSiteInfo7> &list = FMain.FMysqlConnections;
    FConfirmed = false;
    const bool isNew = Index < 0;
    if (isNew) {
        TFTPSiteInfo7 *added = list.AddNew();
        added->Address = QStringLiteral("localhost");
        added->Port = 3306;
        Index = list.GetCount() - 1;
    }
    TFTPSiteInfo7 *record = list.GetItem(Index);
    if (!record)
        return false;

    TfrmSQL dialog(&FMain);
    dialog.edServer->setCurrentText(record->Address);
    dialog.edName->setText(record->Name);
    dialog.edUsername->setText(record->UserName);
    dialog.edPassword->setText(record->Password);
    dialog.edPort->setText(QString::number(record->Port));
    dialog.edDatabase->setCurrentText(record->Database);
    dialog.btndelete->setEnabled(!isNew);
    FDialog = &dialog;
    const TModalResult result = platform::Prompts().ShowModal(&dialog);
    FDialog = nullptr;

    if (result == mrOk) {
        LastMysqlConnectionName = dialog.edName->text();
        record->Address = dialog.edServer->currentText();
        record->Name = dialog.edName->text();
        record->UserName = dialog.edUsername->text();
        record->Password = dialog.edPassword->text();
        record->Port = int(dialog.Port().value_or(3306));
        record->Database = dialog.edDatabase->currentText();
        FConfirmed = true;
        return true;
    }
    if (result == mrNo && !isNew) {
        list.Delete(Index);
        FTree->clear();
        SetActionsEnabled(false);
        return true;
    }
    if (isNew) {
        list.Delete(Index);
        if (FBox) {
            // PrevMysqlIndex was noted by sqlnewExecute. With three entries, 1 goes back to 1,
            // while 3 is past the end and gives -1. The tree was left as it was, so putting the
            // index back is enough.
            const QSignalBlocker blocker(FBox);
            FBox->setCurrentIndex(PrevMysqlIndex < FBox->count() ? PrevMysqlIndex : -1);
        }
        if (PrevMysqlIndex < 0)
            SetActionsEnabled(false);
    }
    return false;
}

void TMysqlPanel::sqlnewExecute()
{
    PrevMysqlIndex = FBox ? FBox->currentIndex() : -1;
    if (FBox) {
        const QSignalBlocker blocker(FBox);
        FBox->setCurrentIndex(-1);
    }
    if (!EditMysqlConnection(-1))
        return;
    FMain.SaveMysqlConnections();
    // The reload has to come before cbsqlChange, which looks up the record by the box's new index.
    FMain.LoadMysqlConnections(LastMysqlConnectionName);
    SetActionsEnabled(true);
    cbsqlChange();
}

void TMysqlPanel::sqleditExecute()
{
    const int index = FBox ? FBox->currentIndex() : -1;
    if (index < 0)
        return;
    if (!EditMysqlConnection(index))
        return;
    FMain.SaveMysqlConnections();
    // After a deletion nothing is chosen: the name last confirmed may be another connection's,
    // which would show as chosen while the tree is empty and its actions are off.
    FMain.LoadMysqlConnections(FConfirmed ? LastMysqlConnectionName : QString());
    if (FConfirmed)
        cbsqlChange();
}

void TMysqlPanel::cbsqlChange()
{
    const TFTPSiteInfo7 *record = FMain.FMysqlConnections.GetItem(FBox ? FBox->currentIndex() : -1);
    if (!record)
        return;
    // The actions come on before the connection is tried and stay on if it fails, so a record with
    // a wrong password can still be opened for editing.
    SetActionsEnabled(true);
    platform::MySqlConnectionParams &params = MyConnection1.Params();
    params.User = record->UserName;
    params.Password = record->Password;
    params.Port = unsigned(record->Port);
    params.Host = record->Address;
    params.Database = record->Database;
    params.ConnectTimeout = 10;
    FillSchemaTree();
}

bool TMysqlPanel::FillSchemaTree()
{
    // The tree never shows the tables of a connection other than the one chosen.
    FTree->clear();
    try {
        // The object ends with the try block, before the handler shows its message.
        const platform::TWaitCursor busy;
        MyConnection1.Open();
        FTree->Fill(MyConnection1.TablesWithColumns(MyConnection1.Params().Database));
        return true;
    } catch (const platform::EMySqlError &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        return false;
    }
}

void TMysqlPanel::InsertName(const QString &Name)
{
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!frame)
        return;
    // The name takes the selection's place: wrapped, the selection would stay behind the name.
    if (!frame->EditorMaster->GetSelText().isEmpty())
        frame->EditorMaster->DeleteSelection();
    FMain.InsertAround(Name, QString());
}

void TMysqlPanel::treesqlDblClick(QTreeWidgetItem *Node)
{
    // A double-click inserts fields only; sqlinsertExecute below takes whichever node is current,
    // a table included.
    if (Node && TSchemaTree::IsField(Node))
        InsertName(Node->text(0));
}

void TMysqlPanel::sqlinsertExecute()
{
    if (QTreeWidgetItem *node = FTree->currentItem())
        InsertName(node->text(0));
}

void TMysqlPanel::actmyadminExecute()
{
    // Without settings the address is empty, fails the check and ends in the warning, followed by
    // the options page if that dialog exists.
    const QString address = FMain.SettingsIni
        ? FMain.SettingsIni->ReadString(QStringLiteral("runoptions"), QStringLiteral("edphpmyadmin.Text"), QString())
        : QString();
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (IsWebAddress(url)) {
        platform::Opener().OpenUrl(url);
        return;
    }
    platform::Prompts().MessageDlg(QLatin1String(kNoMyAdmin), mtWarning, mbOK);
    if (frmRunOptions)
        frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgRunOptions);
}
