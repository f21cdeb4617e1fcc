// The menus and actions of the main window, the enabling of document commands and the idle update.
#include "OrvishMain.h"

#include "ActionCatalog.h"
#include "ActiveEditorCommands.h"
#include "ClipboardRing.h"
#include "CodeBrowser.h"
#include "CodeTemplateActions.h"
#include "CompletionActions.h"
#include "EditorFrame.h"
#include "FileTemplatesDialog.h"
#include "FindInFilesCommands.h"
#include "Guard.h"
#include "HelpActions.h"
#include "MenuAction.h"
#include "ViewActions.h"

#include "vxActns.h"
#include "vxMacroRec.h"
#include "vxMultRepl.h"
#include "vxSyntMemo.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalLibraryMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Builds the main window's menus, toolbars and popups from tables and keeps their enabled state in
// step with the open documents. CreateMenusAndActions fills FMenus and FActions by name; later
// code finds menus and actions through those names, so it has to run before BindShellHandlers.
// BindAction attaches a handler and marks the name in FBuilt, and a shell action that nobody binds
// stays disabled. User input and finished commands call RequestUpdate, which starts a timer, while
// updateActions does the real recalculation from the handlers, their conditions and the number of
// tabs.
struct TTemplateCommand {
    // Must equal the name of a catalog entry, because BindAction ignores a name it finds in
    // neither FActions nor FMenus.
    const char *Action;
    // Empty means a document without a lexer; NewFromTemplate then skips the lookup by file name.
    const char *SampleName;
    // Relative path that NewFromTemplate resolves with platform::ProfileFile.
    const char *File;
};

// The new-document commands: the sample name chooses the lexer, the file is the text.
constexpr TTemplateCommand kTemplateCommands[] = {
    {"templPHPHTML", "e.php", "templ/htmlphp.php"}, {"templPHP", "e.php", "templ/php.php"},
    {"templHTML", "htm.html", "templ/html.html"},   {"templTEXT", "", "templ/text"},
    {"templSQL", "e.sql", "templ/sql.sql"},         {"templCSS", "e.css", "templ/css.css"},
    {"templJS", "e.js", "templ/js.js"},             {"templXML", "e.xml", "templ/xml.xml"},
    {"templperl", "e.pl", "templ/pl.pl"},           {"templpython", "e.py", "templ/py.py"},
    {"templruby", "e.rb", "templ/rb.rb"},           {"templtcl", "e.tcl", "templ/tcl.tcl"},
    {"templcoldfusion", "e.cfm", "templ/cfm.cfm"},
};

} // namespace

// The order of the steps matters: top menus first, then the catalog, then the popups and toolbars
// that reuse the catalog's actions. Shell actions come out of here without a handler and disabled;
// BindAction completes them later.
void TOrvishMain::CreateMenusAndActions()
{
    for (const TTopMenu &top : TopMenus()) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(top.Caption));
        menu->setObjectName(QLatin1String(top.Name));
        menu->menuAction()->setObjectName(QLatin1String(top.Name) + QStringLiteral("Item"));
        FMenus.insert(QLatin1String(top.Name), menu);
        // Refreshes the states just before the menu appears, without waiting for the update timer.
        connect(menu, &QMenu::aboutToShow, this, [this] { app::Guarded("menu", [this] { updateActions(); }); });
    }
    SelLexMenu1 = FMenus.value(QStringLiteral("SelLexMenu1"));

    for (const TActionEntry &entry : ActionCatalog()) {
        const QString name = QLatin1String(entry.Name);
        QMenu *parentMenu = FMenus.value(QLatin1String(entry.Menu));
        // The lookup finds only menus made so far, so a submenu's entry has to stand in the
        // catalog before the entries placed inside it.
        Q_ASSERT(parentMenu);
        switch (entry.Kind) {
        case TActionKind::Separator:
            parentMenu->addSeparator()->setObjectName(name);
            break;
        case TActionKind::Submenu: {
            QMenu *menu = parentMenu->addMenu(QString::fromUtf8(entry.Caption));
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name + QStringLiteral("Item"));
            // Registered like a top menu, so that later entries can name it as their parent and
            // BindAction can mark it as built.
            FMenus.insert(name, menu);
            break;
        }
        case TActionKind::Editor: {
            // An editor action brings its own behaviour, so it counts as built at once and gets no
            // entry in FHandlers. ActionList1->UpdateActions refreshes it, not the handler loop in
            // updateActions.
            TvxBaseAction *action = entry.Make(this);
            action->setObjectName(name);
            action->SetCaption(QString::fromUtf8(entry.Caption));
            ActionList1->Add(action);
            parentMenu->addAction(action);
            FActions.insert(name, action);
            FBuilt.insert(name);
            break;
        }
        case TActionKind::Shell: {
            auto *action = new TMenuAction(QString::fromUtf8(entry.Caption), this);
            action->setObjectName(name);
            if (*entry.ShortCut)
                action->setShortcut(QKeySequence(QString::fromLatin1(entry.ShortCut)));
            action->setProperty("owner", QString::fromLatin1(entry.Owner));
            // updateActions enables only names found in FHandlers, so an action without a handler
            // stays grey.
            action->setEnabled(false);
            connect(action, &QAction::triggered, this, [this, name] {
                app::Guarded(qPrintable(name), [this, name] {
                    // The handler is looked up at each trigger, so it can be bound or replaced
                    // after the action exists. The lookup returns a copy, which stays alive even
                    // if the handler rebinds its own name while running.
                    if (const auto handler = FHandlers.value(name))
                        handler();
                });
                // Requested after the handler has run, so that conditions such as "is modified"
                // are judged on the new state.
                RequestUpdate();
            });
            parentMenu->addAction(action);
            FActions.insert(name, action);
            break;
        }
        }
    }
    // One update pass for every action, at the pace of the main form's own updates.
    ActionList1->IdleTimer()->stop();
    // Installed on the application object, so eventFilter sees input for dialogs and editors too,
    // not just for the main window itself.
    qApp->installEventFilter(this);

    // Tab context menu and editor context menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup shows the same QAction objects as the menus, so text, enabled state and handler
    // need no second upkeep.
    for (const char *name : {"actClose", "actSave", "actSaveAs"})
        PopupMenu1->addAction(Action(QLatin1String(name)));
    PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu1->popup(PageControl1->tabBar()->mapToGlobal(At)); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    for (const char *name : {"vxUndo1", "vxCommandRedo", "vxCut1", "vxCopy1", "vxPaste1", "vxSelectAll1"})
        PopupMenu2->addAction(Action(QLatin1String(name)));

    // The drop-down of the "New document" button lists the template commands.
    auto *newfile = new QMenu(this);
    newfile->setObjectName(QStringLiteral("newfile"));
    // Takes the actions New1 holds at this moment; one added to New1 later would not appear in the
    // drop-down.
    for (QAction *item : FMenus.value(QStringLiteral("New1"))->actions())
        newfile->addAction(item);
    for (const char *name : {"runbrmenu", "projectsmenu", "mysqlpopup", "ftpPopup", "phptagsPopup", "phpCotrolPopup",
                             "htmltophp", "htmlforms", "htmlheading", "specialchar", "formenu", "requiremenu",
                             "includemenu"}) {
        // These menus start empty, owned by the window and reachable by object name.
        auto *menu = new QMenu(this);
        menu->setObjectName(QLatin1String(name));
    }

    // The main toolbar.
    const auto addTool = [this](const char *name, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        QAction *action = Action(QLatin1String(name));
        // The standard icon is only a fallback: an action that already has an icon keeps it, and
        // the default SP_CustomBase means that no fallback is wanted.
        if (icon != QStyle::SP_CustomBase && action->icon().isNull())
            action->setIcon(style()->standardIcon(icon));
        maintolbar->addAction(action);
        return action;
    };
    addTool("actOpen", QStyle::SP_DialogOpenButton);
    addTool("actSave", QStyle::SP_DialogSaveButton);
    addTool("actSaveAll");
    auto *newButton = new QToolButton(maintolbar);
    newButton->setObjectName(QStringLiteral("AdvToolBarButton8"));
    newButton->setText(QStringLiteral("New document"));
    newButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    newButton->setMenu(newfile);
    // Splits the button: the arrow opens the list, while a click on the face emits clicked and
    // creates the templPHPHTML document.
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(newButton, &QToolButton::clicked, this, [this] { app::Guarded("Action", [&] { Action(QStringLiteral("templPHPHTML"))->trigger(); }); });
    maintolbar->addWidget(newButton);
    for (const char *name : {"Run", "syntaxcheck", "vxUndo1", "vxCommandRedo", "vxToggleWordWrap1", "Debug",
                             "ftpOpenfrom", "ftpSaveto"})
        addTool(name);
    for (const char *name : {"aHTMLbold", "aHTMLitalic", "aHTMLunderln", "aHTMLlink", "aHTMLpicture", "aHTMLtable"})
        HTMLtoolbar->addAction(Action(QLatin1String(name)));
    for (const char *name : {"aPHPtagsst", "apPHPif", "aPHPfor", "aPHPforeach", "aPHPfunction", "aPHPclass"})
        PHPtoolbar->addAction(Action(QLatin1String(name)));

    // The lexer menu follows the library.
    auto *lexerMenu = new TLexerMenuModel(this);
    lexerMenu->setObjectName(QStringLiteral("SelLexMenu1Model"));
    SyntaxManager1->SetLexersMenu(lexerMenu);
    connect(lexerMenu, &TLexerMenuModel::Changed, this, [this] { app::Guarded("RebuildLexerMenu", [&] { RebuildLexerMenu(); }); });
    SyntaxManager1->OnLexerChanged = [this](QObject *) {
        // The active document takes the lexer the user picked.
        if (TEditorFrame *frame = GetActiveFrame()) {
            // The frame must get the lexer before UpdateActiveDocument runs, because that method
            // copies the frame's lexer back into SyntaxManager1. In the other order the old lexer
            // would replace the user's choice.
            frame->SetLexer(SyntaxManager1->CurrentLexer());
            UpdateActiveDocument();
        }
    };
}

// Refills the whole menu from the model each time the model reports a change, so the indexes held
// by the entries match the model again.
void TOrvishMain::RebuildLexerMenu()
{
    TLexerMenuModel *model = SyntaxManager1->LexersMenu();
    SelLexMenu1->clear();
    auto *group = new QActionGroup(SelLexMenu1);
    for (int i = 0; i < model->Count(); ++i) {
        const TLexerMenuItem &item = model->Item(i);
        if (item.IsSeparator()) {
            SelLexMenu1->addSeparator();
            continue;
        }
        QAction *action = SelLexMenu1->addAction(item.Caption);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setActionGroup(group);
        // The index counts separators as well: with a lexer at 0, a separator at 1 and a lexer at
        // 2, the last entry clicks index 2.
        connect(action, &QAction::triggered, this, [this, model, i] {
            app::Guarded("SelLexMenu1", [model, i] { model->Click(i); });
        });
    }
}

// Gives the catalog's shell actions their behaviour. A condition passed as the last argument is
// asked again on every update pass; a command without one depends at most on a document being
// open.
void TOrvishMain::BindShellHandlers()
{
    BindAction(QStringLiteral("actOpen"), [this] { actOpenExecute(); });
    // Save is available only for a modified document; SaveDocument itself turns it into Save As
    // for an untitled one.
    BindAction(
        QStringLiteral("actSave"), [this] { SaveDocument(GetActiveFrame(), false); },
        [this] { return GetActiveFrame() && GetActiveFrame()->GetModified(); });
    BindAction(
        QStringLiteral("actSaveAs"), [this] { SaveDocument(GetActiveFrame(), true); },
        [this] { return GetActiveFrame() != nullptr; });
    BindAction(
        QStringLiteral("actSaveAll"), [this] { actSaveAllExecute(); }, [this] { return ModifiedFrameCount() > 0; });
    BindAction(QStringLiteral("FileExitAction"), [this] { close(); });
    for (const TTemplateCommand &command : kTemplateCommands) {
        const QString sample = QLatin1String(command.SampleName);
        const QString file = QLatin1String(command.File);
        // The strings are captured by value, so each command keeps its own pair: templSQL calls
        // NewFromTemplate with "e.sql" and "templ/sql.sql".
        BindAction(QLatin1String(command.Action), [this, sample, file] { NewFromTemplate(sample, file); });
    }
    BindAction(QStringLiteral("actEditMacros"), [this] { vxMacroRecorder1->Customize(); });
    BindAction(QStringLiteral("actMultiReplConfig"), [this] { vxMultiReplace1->Customize(); });
    InstallCompletionActions(*this);
    InstallFileTemplatesDialog(*this);
    InstallCodeTemplateActions(*this);
    InstallClipboardRing(*this);
    InstallActiveEditorCommands(*this);
    InstallFindInFiles(*this);
    InstallHelpActions(*this);
    InstallCodeBrowser(*this);
    InstallViewActions(*this);
}

// Gives a null pointer for an unknown name.
QAction *TOrvishMain::Action(const QString &Name) const
{
    return FActions.value(Name);
}

bool TOrvishMain::IsBuilt(const QString &Name) const
{
    return FBuilt.contains(Name);
}

// Binding a name again replaces the handler, but an earlier condition stays if the new call passes
// none. A name that is neither an action nor a menu is ignored without a message.
void TOrvishMain::BindAction(const QString &Name, std::function<void()> Handler, std::function<bool()> Enabled)
{
    if (!FActions.contains(Name)) {
        if (FMenus.contains(Name)) {
            FBuilt.insert(Name);
            // A menu has no handler, so the loop in updateActions passes it by; its state is set
            // here instead.
            EnableDocumentActions();
        }
        return;
    }
    FHandlers.insert(Name, std::move(Handler));
    if (Enabled)
        FEnabledWhen.insert(Name, std::move(Enabled));
    FBuilt.insert(Name);
    RequestUpdate();
}

// Gathers many requests into one pass. A running timer is not restarted, so steady typing cannot
// keep pushing the update back.
void TOrvishMain::RequestUpdate()
{
    if (!FUpdateTimer->isActive())
        FUpdateTimer->start();
}

void TOrvishMain::updateActions()
{
    const bool documentOpen = PageControl1->count() > 0;
    QSet<QString> documentSet;
    for (const char *name : DocumentActionNames())
        documentSet.insert(QLatin1String(name));
    // BindAction stores a handler only for a name present in FActions, so the lookup below finds
    // an action.
    for (auto it = FHandlers.cbegin(); it != FHandlers.cend(); ++it) {
        QAction *action = FActions.value(it.key());
        const auto when = FEnabledWhen.value(it.key());
        // Both parts must hold. With no tab open, a document command is disabled without its
        // condition being asked; with two unmodified tabs, actSaveAll is disabled because its
        // condition counts zero modified frames.
        action->setEnabled((documentOpen || !documentSet.contains(it.key())) && (!when || when()));
    }
    ActionList1->UpdateActions();
    UpdateActiveEditorCommands(*this);
    if (TEditorFrame *frame = GetActiveFrame())
        PageControl1->setTabText(PageControl1->currentIndex(),
                                 frame->FFtpRemoteFile.isEmpty() ? frame->GetDisplayName() : frame->FFtpRemoteFile);
}

// Looks only at whether a tab exists, not at the conditions in FEnabledWhen; updateActions applies
// those. Each name is tried as an action, then a menu, then a widget, and skipped if it is none of
// them.
void TOrvishMain::EnableDocumentActions()
{
    const bool documentOpen = PageControl1->count() > 0;
    for (const char *name : DocumentActionNames()) {
        const QString key = QLatin1String(name);
        if (QAction *action = FActions.value(key)) {
            // An action whose handler is not part of the program stays disabled.
            action->setEnabled(documentOpen && FBuilt.contains(key));
        } else if (QMenu *menu = FMenus.value(key)) {
            menu->menuAction()->setEnabled(documentOpen && FBuilt.contains(key));
        } else if (auto *widget = findChild<QWidget *>(key)) {
            widget->setEnabled(documentOpen);
        }
    }
}

// Opens the tool pane if it is collapsed and then selects the page. An index out of range still
// opens the pane but leaves the current page alone.
void TOrvishMain::ShowToolPage(int Index)
{
    QList<int> sizes = LMDSplitterPanel1->sizes();
    if (!sizes.isEmpty() && sizes.first() == 0) {
        // A collapsed pane has size 0. Sizes of 0 and 900 with a last width of 200 become 200 and
        // 900, which QSplitter then scales to the room it has.
        sizes[0] = LastToolPaneWidth(*LMDSplitterPanel1);
        LMDSplitterPanel1->setSizes(sizes);
    }
    if (Index >= 0 && Index < AdvOfficePager1->count())
        AdvOfficePager1->setCurrentIndex(Index);
}

// Runs for every event in the application, so it does no more than compare the type and start a
// timer. The base class decides the result, and the event travels on as usual.
bool TOrvishMain::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        // Watching only: a failure here must not keep the event from its target.
        app::Guarded("main window, input", [this] { RequestUpdate(); });
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(Watched, Event);
}
