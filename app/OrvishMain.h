#pragma once
// The main window: every command of the editor program is a handler of this one form.
//
// Layout, top to bottom: the toolbars; the splitter LMDSplitterPanel1 with the tool box
// (AdvOfficePager1, tabs on the left) beside the documents (PageControl1) above the hidden
// message panel (syntpanel); the status bar SB with seven panels.
//
// Documents (OrvishMainDocuments.cpp): every open document is one TEditorFrame on its own tab of
// PageControl1; the shared tools follow the active document's editor through SetCurrentMemo.
// Start and end (OrvishMainLifecycle.cpp): FormCreate, FormShow, FormCloseQuery and FormClose run
// in the fixed order of the program's start and exit.
// Menus and actions (OrvishMainActions.cpp): built from the action catalog; the idle update of
// every action runs in updateActions(), coalesced by a zero-interval timer.

#include "ApplicationConfig.h"
#include "PhpFunctionList.h"
#include "FormWindowState.h"
#include "HelpRouter.h"
#include "RunOptionsModel.h"
#include "SiteList.h"

#include "Prompts.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class TConsoleIO;
class TCustomSyntaxMemo;
class TEditorFrame;
class TRecentFiles;
class IFtpDocuments;
class TIniFile;
class TImageList;
class TMemIniFile;
class TSyntAnalyzer;
class TSyntAutoReplace;
class TSyntFindDialog;
class TSyntKeyMapping;
class TSyntReplaceDialog;
class TSyntStyles;
class TSyntaxManager;
class TSyntaxTreeView;
class TTemplatePopup;
class TvxActionList;
class TvxMacroRecorder;
class TvxMultiReplace;
class TvxSyntPrinter;

class TOrvishMain : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool HyperlinkHlt READ HyperlinkHlt WRITE SetHyperlinkHlt)
    Q_PROPERTY(formstate::TWindowState WindowState READ GetWindowState WRITE SetWindowState)
public:
    // Arguments: the command line without the program and without "--profile".
    explicit TOrvishMain(const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TOrvishMain() override;

    // ---- Form components ------------------------------------------------------------------------
    TSyntaxManager *SyntaxManager1 = nullptr;
    TSyntStyles *SyntStyles1 = nullptr;
    TSyntStyles *SharedStyles = nullptr;
    TSyntKeyMapping *SyntKeyMapping2 = nullptr;
    TTemplatePopup *TemplatePopup1 = nullptr;
    TvxSyntPrinter *vxSyntPrinter1 = nullptr;
    TSyntFindDialog *SyntFindDialog1 = nullptr;
    TSyntReplaceDialog *SyntReplaceDialog1 = nullptr;
    TSyntAutoReplace *SyntAutoReplace1 = nullptr;
    TvxMacroRecorder *vxMacroRecorder1 = nullptr;
    TvxMultiReplace *vxMultiReplace1 = nullptr;
    TvxActionList *ActionList1 = nullptr;
    QTimer *Timer1 = nullptr;
    // The main image list (MainImages.h): tabs, trees and lists take their pictures from it.
    TImageList *files = nullptr;

    QToolBar *maintolbar = nullptr;
    QToolBar *HTMLtoolbar = nullptr;
    QToolBar *PHPtoolbar = nullptr;
    QSplitter *LMDSplitterPanel1 = nullptr;
    QTabWidget *AdvOfficePager1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *syntpanel = nullptr;
    QTabWidget *pcTodo = nullptr;
    TSyntaxTreeView *SyntaxTreeView1 = nullptr;
    QStatusBar *SB = nullptr;
    QLabel *SBPanels[7] = {};
    QLineEdit *edRoot = nullptr;
    QMenu *SelLexMenu1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;

    // ---- State ----------------------------------------------------------------------------------
    TPhpFunctionList FPhpHints;
    TPhpFunctionList FPhpDescriptions;
    bool FReadOnlyMode = false;
    QString UntitledName;
    int UntitledCounter = 0;
    bool ShowParamHints = true;
    std::unique_ptr<TIniFile> SettingsIni;
    TRunOptionsModel RunOptions;
    THelpRouter HelpRouter1;

    // ---- Item lists and their files (OrvishMainItems.cpp) -------------------------------------
    // One list and one store per file, from FormCreate to the end of the window. The stores are
    // written by the savers at once; the boxes show the lists, each item's data its record.
    TFTPSiteList<TFTPSiteInfo> FFtpSites;
    TFTPSiteList<TFTPSiteInfo2> FProjects;
    TFTPSiteList<TFTPSiteInfo5> FTodoItems;
    TFTPSiteList<TFTPSiteInfo7> FMysqlConnections;
    TFTPSiteList<TFTPSiteInfo3> FCodeTemplates;
    TApplicationConfig FAppConfig;
    std::unique_ptr<TMemIniFile> FtpIni;
    std::unique_ptr<TMemIniFile> ProjectsIni;
    std::unique_ptr<TMemIniFile> TodoIni;
    std::unique_ptr<TMemIniFile> MysqlIni;
    std::unique_ptr<TMemIniFile> CodeTemplatesIni;
    QComboBox *cbFTPAddress = nullptr;
    QComboBox *cbprojects = nullptr;
    QComboBox *cbsql = nullptr;
    QTreeWidget *lvtodo = nullptr;
    QLineEdit *edftpurl = nullptr;

    void LoadFtpSites();
    void LoadProjects(const QString &SelectName);
    void LoadTodoList();
    void LoadMysqlConnections(const QString &SelectName);
    void LoadCodeTemplates();
    // Savers write the list into its store and the store to disk; a failed write is shown and
    // answers false, the previous file left whole.
    bool SaveFtpSites();
    bool SaveProjects();
    bool SaveTodoList();
    bool SaveMysqlConnections();
    // The pass phrase of the stored passwords ([security] ItemPassPhrase of the settings file).
    QString ItemPassPhrase() const;

    bool HyperlinkHlt() const { return FHyperlinkHlt; }
    void SetHyperlinkHlt(bool Value);
    TWindowState GetWindowState() const { return isMaximized() ? formstate::wsMaximized : formstate::wsNormal; }
    void SetWindowState(TWindowState Value)
    {
        setWindowState(Value == formstate::wsMaximized ? (windowState() | Qt::WindowMaximized) : (windowState() & ~Qt::WindowMaximized));
    }

    // ---- Documents ------------------------------------------------------------------------------
    TEditorFrame *GetActiveFrame() const;
    int GetFrameCount() const;
    TEditorFrame *GetFrame(int Index) const;
    int ModifiedFrameCount() const;
    // Opens or activates the document of a file; shows the error and answers null when the file
    // cannot be read.
    TEditorFrame *OpenFile(const QString &FileName);
    // Saves a document; answers whether it was saved (Cancel, a declined overwrite and a failed
    // write answer false, the failure shown).
    bool SaveDocument(TEditorFrame *Frame, bool SaveAs);
    TModalResult AskSaveBeforeClose(TEditorFrame *Frame, bool Several);
    TModalResult AskSaveBeforePreview(TEditorFrame *Frame, bool Several);
    TModalResult AskSaveBeforeDebug(TEditorFrame *Frame, bool Several);
    TModalResult AskSaveBeforeUpload(TEditorFrame *Frame, bool Several);
    // Closing (OrvishMainClosing.cpp). CloseFrame frees a document without asking; the last one
    // is replaced by a fresh untitled document.
    void CloseFrame(TEditorFrame *Frame);
    // Closes every document, last to first, asking for each modified one; false when a Cancel
    // (or a save that did not happen) stopped it.
    bool CloseAll(bool UseAll);
    // Closes the active document after asking; false when it stays open.
    bool actCloseExecute();
    // The tab's close button: the tab is activated first, then closed as the Close command does.
    bool clframe(int TabIndex);
    // Asks the FTP side to store the document's local file under its remote name.
    void UploadFrame(TEditorFrame *Frame);
    // At exit: waits for pending FTP uploads (with Abort) and asks whether to stay open when one
    // failed; false keeps the program (and the local copies in tmp/) open.
    bool WaitForPendingUploads();
    TEditorFrame *NewFrame();
    void ActivateFrame(TEditorFrame *Frame);
    void UpdateActiveDocument();
    void SetCurrentMemo(TCustomSyntaxMemo *Memo);
    TCustomSyntaxMemo *CurrentMemo() const;
    void FrameCaptionChanged(TEditorFrame *Frame);
    void NewFromTemplate(const QString &SampleName, const QString &TemplateFile);
    void UpdateStatusBar(TCustomSyntaxMemo *Memo);
    // The application title (the name the desktop shows for the program).
    static void SetApplicationTitle(const QString &Title);
    static QString ApplicationTitle();
    // The FTP side of documents from a site (FtpDocuments.h); installed by the FTP panel.
    IFtpDocuments *FtpDocuments = nullptr;
    // Whether the built-in web server is running (installed by the run module; none: it is not).
    std::function<bool()> BuiltInServerActive;
    // The recent files of File > Reopen (RecentFiles.h).
    TRecentFiles *LMDMRUList1 = nullptr;
    // The start options that reopen recent files ("rbopenlast", "rbReopenall"); false for the
    // others, and when the first is chosen but the file is gone (a new document is made then).
    bool OpenRecentFilesAtStart();

    // ---- Commands ------------------------------------------------------------------------------
    void EnableDocumentActions();
    // The action of that object name (catalog or editor action), or null.
    QAction *Action(const QString &Name) const;
    // True when the action's handler is part of the program.
    bool IsBuilt(const QString &Name) const;
    // Binds a handler to the action of that name (feature modules call this at start-up); the
    // action is then enabled as its updates decide. A submenu's name (no handler) marks the
    // submenu as part of the program, so that it is enabled with the documents.
    void BindAction(const QString &Name, std::function<void()> Handler,
                    std::function<bool()> Enabled = nullptr);
    // Asks for the idle update of the actions (runs once, at the next turn of the event loop).
    void RequestUpdate();
    void updateActions();
    void ShowToolPage(int Index);
    // Wraps the selection of the active document in Before and After, the caret left in front of
    // After; nothing without a document. Its body is the markup module's (markup/InsertAround.cpp).
    void InsertAround(const QString &Before, const QString &After);

    // ---- Syntax check and debug run (their bodies are the run module's, run/shell) -------------
    TConsoleIO *checksyntax = nullptr;
    TConsoleIO *dbg = nullptr;
    void syntaxcheckExecute();
    void lvsyntaxDblClick();
    // Marker 1: started by the user (toolbar button or menu item); 0: started by Run Script.
    void DebugExecute(int Marker);
    void debubtClick();
    void Debug1Click();
    void lvDebugDblClick();
    void debughelpExecute();

    // ---- Start and end ------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    // Messages of failed exit steps, shown once at the end of FormClose.
    QStringList ExitFailures;

signals:
    // The window has gone through FormClose (tests and the program block wait for it).
    void Closed();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void CreateComponents();
    void CreateLayout();
    void CreateMenusAndActions();
    void BindShellHandlers();
    void HostFrame(TEditorFrame *Frame);
    void BindDocumentHandlers();
    void PrintSetupActionExecute();
    // The status bar's bar of the bytes read while a big file loads.
    void ShowLoadProgress(qint64 Read, qint64 Total);
    void HideLoadProgress();
    void ShowRemoteView();
    void FrameModifiedChanged(TEditorFrame *Frame);
    // A saved document's tab shows image 0, a modified one image 1.
    void UpdateTabImage(TEditorFrame *Frame);
    void LoadLexerLibrary();
    void SaveLexerLibrary(bool Always);
    void RunStartOption();
    void actOpenExecute();
    void actSaveAllExecute();
    void ApplyEditorDefaults(TCustomSyntaxMemo *Memo);
    void RebuildLexerMenu();
    QString WindowCaptionFor(TEditorFrame *Frame) const;
    void CreateItemStores();
    void LoadItemLists();
    void SelectStartProject();
    void CloseItemStores();
    bool FlushItemStore(TMemIniFile *Store);

    QStringList FArguments;
    bool FHyperlinkHlt = false;
    bool FShown = false;
    bool FClosed = false;
    bool FLexerLibraryLoaded = false;
    QPointer<QWidget> FCurrentMemo; // the current editor control
    QTimer *FUpdateTimer = nullptr;
    TImageList *FGutterImages = nullptr; // the documents' gutter pictures
    QHash<QString, QAction *> FActions;
    QHash<QString, std::function<void()>> FHandlers;
    QHash<QString, std::function<bool()>> FEnabledWhen;
    QHash<QString, QMenu *> FMenus;
    QSet<QString> FBuilt;
};

// The one main form of the program (set by the program block).
extern TOrvishMain *OrvishMain;
