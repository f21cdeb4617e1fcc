// The item lists of the main window: FTP sites, projects, to-do items, MySQL connections and code
// templates, their stores in the profile, and the boxes that show them.
#include "OrvishMain.h"

#include "ItemCipher.h"
#include "ItemFiles.h"
#include "MainImages.h"

#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include "ImageList.h"
#include "IniFile.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

// Moves records between the ini stores in the profile, the lists in memory and the widgets that
// show them. A Load method reads a store into its list and then rebuilds the widget or template
// set; a Save method writes the list into its store and flushes it. Combo items and to-do rows
// hold plain pointers to the lists' records, so a widget has to be refilled whenever its list is
// read again. CreateItemStores must run before LoadItemLists, and both before SelectStartProject.
// Without their store, the site, project, to-do and connection lists load as empty and their Save
// methods return false.
Q_DECLARE_METATYPE(TFTPSiteInfo5 *)

namespace {

QString ProfilePath(const char *Name)
{
    return platform::ProfileFile(QLatin1String(Name));
}

// Refills a box with the records' names, each item holding its record; nothing is selected, and
// the box's change signal stays quiet (only the user's choice is a change).
template <class T>
void FillBox(QComboBox *Box, const TFTPSiteList<T> &List)
{
    if (!Box)
        return;
    const QSignalBlocker blocker(Box);
    Box->clear();
    // Row i of the box is record i of the list. SelectByName, Reselect and SelectStartProject use
    // list indexes as box indexes and depend on this order.
    for (int i = 0; i < List.GetCount(); ++i)
        Box->addItem(List.GetItem(i)->Name, QVariant::fromValue(List.GetItem(i)));
    Box->setCurrentIndex(-1);
}

// An empty name clears the selection, and so does a name that FindByName reports with a negative
// index.
template <class T>
void SelectByName(QComboBox *Box, const TFTPSiteList<T> &List, const QString &Name)
{
    if (!Box)
        return;
    const QSignalBlocker blocker(Box);
    Box->setCurrentIndex(Name.isEmpty() ? -1 : List.FindByName(Name));
}

// After a save the box selects the record its text names, by name first, then by address.
template <class T>
void Reselect(QComboBox *Box, const TFTPSiteList<T> &List)
{
    if (!Box)
        return;
    // The text is read before the selection moves, because setCurrentIndex changes what
    // currentText returns.
    const QString text = Box->currentText();
    const QSignalBlocker blocker(Box);
    int index = List.FindByName(text);
    if (index < 0)
        index = List.FindByAddress(text);
    // The box is not refilled here, so the list can be longer than the box: with 3 rows and a
    // record found at index 3, nothing is selected.
    Box->setCurrentIndex(index < Box->count() ? index : -1);
}

std::unique_ptr<TMemIniFile> OpenStore(const char *Name, bool Private)
{
    return std::make_unique<TMemIniFile>(ProfilePath(Name), Private);
}

} // namespace

// The same phrase has to serve for reading and writing the site and connection stores, so both
// directions call this method. The default applies in three cases: no settings are open, the key
// is absent, or its value is empty.
QString TOrvishMain::ItemPassPhrase() const
{
    const QString fallback = QLatin1String(itemcipher::kDefaultPassPhrase);
    if (!SettingsIni)
        return fallback;
    const QString phrase = SettingsIni->ReadString(QStringLiteral("security"), QStringLiteral("ItemPassPhrase"), fallback);
    return phrase.isEmpty() ? fallback : phrase;
}

// ---- Start and end ------------------------------------------------------------------------------

void TOrvishMain::CreateItemStores()
{
    // findChild gives null when the window has no such widget, which is why the code below checks
    // these pointers before using them.
    cbFTPAddress = findChild<QComboBox *>(QStringLiteral("cbFTPAddress"));
    cbprojects = findChild<QComboBox *>(QStringLiteral("cbprojects"));
    cbsql = findChild<QComboBox *>(QStringLiteral("cbsql"));
    lvtodo = findChild<QTreeWidget *>(QStringLiteral("lvtodo"));
    edftpurl = findChild<QLineEdit *>(QStringLiteral("edftpurl"));
    if (lvtodo) {
        lvtodo->setRootIsDecorated(false);
        lvtodo->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Project"), QStringLiteral("Status"),
                                 QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Notes"),
                                 QStringLiteral("File")});
    }
    // Site and connection files hold passwords: they are the user's alone.
    FtpIni = OpenStore(itemfiles::kFtpFile, true);
    MysqlIni = OpenStore(itemfiles::kMysqlFile, true);
    TodoIni = OpenStore(itemfiles::kTodoFile, false);
    ProjectsIni = OpenStore(itemfiles::kProjectsFile, false);
}

void TOrvishMain::LoadItemLists()
{
    LoadFtpSites();
    LoadProjects({});
    LoadTodoList();
    LoadMysqlConnections({});
}

void TOrvishMain::SelectStartProject()
{
    if (!cbprojects || !SettingsIni)
        return;
    // FormClose stores the row number of the project box, not a name, so the number may no longer
    // fit: a stored 5 with 3 projects selects nothing.
    const int stored = SettingsIni->ReadInteger(QStringLiteral("projind"), QStringLiteral("projind"), -1);
    {
        const QSignalBlocker blocker(cbprojects);
        cbprojects->setCurrentIndex(stored >= 0 && stored < cbprojects->count() ? stored : -1);
    }
    // The index may be -1 at this point, so this relies on GetItem returning null for it. The
    // box's signal was blocked above, so the project's site and remote address are set here by
    // hand.
    if (const TFTPSiteInfo2 *project = FProjects.GetItem(cbprojects->currentIndex())) {
        if (cbFTPAddress) {
            const QSignalBlocker blocker(cbFTPAddress);
            // Server is a row number in the site box, so LoadFtpSites must already have filled
            // that box.
            cbFTPAddress->setCurrentIndex(project->Server >= 0 && project->Server < cbFTPAddress->count() ? project->Server
                                                                                                        : -1);
        }
        if (edftpurl)
            edftpurl->setText(project->RemoteUrl);
    }
    // The project view's root is gone: the project that lived there is not selected. Names of
    // special folders (the desktop) are not paths and always exist.
    const QString root = SettingsIni->ReadString(QStringLiteral("rootf"), QStringLiteral("LMDShellFolder1.Rootfolder"),
                                                 QStringLiteral("rfdesktop"));
    if (QDir::isAbsolutePath(root) && !QFileInfo(root).isDir()) {
        const QSignalBlocker blocker(cbprojects);
        // Only the project box is reset; the site and remote address set above stay as they are.
        cbprojects->setCurrentIndex(-1);
    }
}

// Turns an exception from UpdateFile into a message and a false result, so the Save methods can
// carry on and report the failure to their callers.
bool TOrvishMain::FlushItemStore(TMemIniFile *Store)
{
    if (!Store)
        return false;
    try {
        Store->UpdateFile();
        return true;
    } catch (const std::exception &error) {
        platform::Prompts().MessageDlg(QStringLiteral("The changes could not be saved.\r\n%1").arg(QString::fromUtf8(error.what())),
                                       mtError, mbOK);
        return false;
    }
}

// ---- FTP sites ----------------------------------------------------------------------------------

void TOrvishMain::LoadFtpSites()
{
    if (SettingsIni)
        FAppConfig.LoadFromIni(*SettingsIni);
    if (FtpIni)
        itemfiles::ReadFtpSites(*FtpIni, FFtpSites, ItemPassPhrase());
    else
        FFtpSites.Clear();
    FillBox(cbFTPAddress, FFtpSites);
}

// Two files are written: the site store and the settings. The settings are tried even if the store
// failed, each failure shows its own message, and the result is true only if neither failed.
bool TOrvishMain::SaveFtpSites()
{
    if (!FtpIni)
        return false;
    itemfiles::WriteFtpSites(*FtpIni, FFtpSites, ItemPassPhrase());
    bool saved = FlushItemStore(FtpIni.get());
    if (SettingsIni) {
        try {
            FAppConfig.SaveToIni(*SettingsIni);
        } catch (const std::exception &error) {
            platform::Prompts().MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
            saved = false;
        }
    }
    Reselect(cbFTPAddress, FFtpSites);
    return saved;
}

// ---- Projects -----------------------------------------------------------------------------------

void TOrvishMain::LoadProjects(const QString &SelectName)
{
    if (ProjectsIni)
        itemfiles::ReadProjects(*ProjectsIni, FProjects);
    else
        FProjects.Clear();
    FillBox(cbprojects, FProjects);
    SelectByName(cbprojects, FProjects, SelectName);
}

bool TOrvishMain::SaveProjects()
{
    if (!ProjectsIni)
        return false;
    itemfiles::WriteProjects(*ProjectsIni, FProjects);
    const bool saved = FlushItemStore(ProjectsIni.get());
    // Reselect only moves the selection; showing added, removed or renamed records takes
    // LoadProjects, which refills the box.
    Reselect(cbprojects, FProjects);
    return saved;
}

// ---- To-do items --------------------------------------------------------------------------------

void TOrvishMain::LoadTodoList()
{
    if (TodoIni)
        itemfiles::ReadTodoItems(*TodoIni, FTodoItems, QDate::currentDate());
    else
        FTodoItems.Clear();
    // The list is already loaded here, so FTodoItems is usable even when the window has no to-do
    // view.
    if (!lvtodo)
        return;
    lvtodo->clear();
    const QIcon icon(QPixmap::fromImage(files->Image(mainimages::TodoItem)));
    const QLocale locale;
    for (int i = 0; i < FTodoItems.GetCount(); ++i) {
        TFTPSiteInfo5 *item = FTodoItems.GetItem(i);
        // Passing lvtodo as the parent appends the row and hands its ownership to the view; the
        // clear above deletes the rows of an earlier load.
        auto *row = new QTreeWidgetItem(lvtodo, {item->Name, item->Project, item->Status,
                                                 locale.toString(item->Start, QLocale::ShortFormat),
                                                 locale.toString(item->End, QLocale::ShortFormat), item->Notes,
                                                 item->File});
        row->setIcon(0, icon);
        // Column 0 carries the pointer that leads from a row back to its record.
        row->setData(0, Qt::UserRole, QVariant::fromValue(item));
    }
}

bool TOrvishMain::SaveTodoList()
{
    if (!TodoIni)
        return false;
    itemfiles::WriteTodoItems(*TodoIni, FTodoItems);
    // The view is not touched, so its rows keep their old texts until LoadTodoList runs.
    return FlushItemStore(TodoIni.get());
}

// ---- MySQL connections --------------------------------------------------------------------------

void TOrvishMain::LoadMysqlConnections(const QString &SelectName)
{
    if (MysqlIni)
        itemfiles::ReadMysqlConnections(*MysqlIni, FMysqlConnections, ItemPassPhrase());
    else
        FMysqlConnections.Clear();
    FillBox(cbsql, FMysqlConnections);
    SelectByName(cbsql, FMysqlConnections, SelectName);
}

bool TOrvishMain::SaveMysqlConnections()
{
    if (!MysqlIni)
        return false;
    itemfiles::WriteMysqlConnections(*MysqlIni, FMysqlConnections, ItemPassPhrase());
    const bool saved = FlushItemStore(MysqlIni.get());
    Reselect(cbsql, FMysqlConnections);
    return saved;
}

// ---- Code templates -----------------------------------------------------------------------------

void TOrvishMain::LoadCodeTemplates()
{
    // This store is opened on the first call and kept for later ones. CloseItemStores leaves it
    // alone; FormClose releases it in a step of its own.
    if (!CodeTemplatesIni)
        CodeTemplatesIni = OpenStore(itemfiles::kCodeTemplatesFile, false);
    itemfiles::ReadCodeTemplates(*CodeTemplatesIni, FCodeTemplates);
    TCodeTemplates *templates = TemplatePopup1->Templates();
    // The popup's templates are rebuilt from nothing, otherwise a second load would add each
    // template again.
    templates->Clear();
    for (int i = 0; i < FCodeTemplates.GetCount(); ++i) {
        const TFTPSiteInfo3 &record = *FCodeTemplates.GetItem(i);
        TCodeTemplate *codeTemplate = templates->Add();
        codeTemplate->SetName(record.Name);
        // In a code template record, the Address field holds the description.
        codeTemplate->SetDescription(record.Address);
        for (const QString &line : record.Code)
            codeTemplate->Code()->Add(line);
    }
}

// Calls no UpdateFile itself: FormClose does that for the to-do, connection and project stores in
// the steps before this one. Afterwards the Save methods of these four stores return false, and
// loading again would empty their lists.
void TOrvishMain::CloseItemStores()
{
    MysqlIni.reset();
    ProjectsIni.reset();
    FtpIni.reset();
    TodoIni.reset();
}
