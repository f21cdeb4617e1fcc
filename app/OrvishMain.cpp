/*
 * Builds the main window in code and takes it apart again. The constructor first makes the shared
 * tools, then the widgets, then menus and actions, and binds the handlers last, as each stage may
 * use the member pointers set by the ones before. Nearly everything is a Qt child of the window
 * and is freed with it. The documents are the exception: the destructor silences the signals and
 * deletes them itself while the shared tools still exist.
 */
#include "OrvishMain.h"

#include "DialogParts.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "MainImages.h"

#include "vxActns.h"
#include "vxAutoReplace.h"
#include "vxKeyMap.h"
#include "vxMacroRec.h"
#include "vxMultRepl.h"
#include "vxPopupCtrl.h"
#include "vxPrint.h"
#include "vxSyntDlg.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalLibraryMenu.h"
#include "vxSyntAnalStyles.h"

#include "IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor does not set this; it stays null until the program block assigns the window.
TOrvishMain *OrvishMain = nullptr;

namespace {

// A page of a tab control holding the given widgets one under the other.
QWidget *Page(QTabWidget *Tabs, const char *Name, const QString &Caption, std::initializer_list<QWidget *> Content)
{
    // Adding a widget to the layout gives it the page as parent, so callers can pass widgets made
    // without one. Content appears from top to bottom in the order given.
    auto *page = Named(new QWidget(Tabs), Name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : Content)
        layout->addWidget(w);
    Tabs->addTab(page, Caption);
    return page;
}

} // namespace

TOrvishMain::TOrvishMain(const QStringList &Arguments, QWidget *Parent) : QMainWindow(Parent), FArguments(Arguments)
{
    setObjectName(QStringLiteral("OrvishMain"));
    setWindowTitle(QStringLiteral("YJB PHP Editor "));
    resize(971, 611);
    // Uses the size just set, so it must follow resize. On a free area of 1920 x 1040 at the
    // origin, the centre (959, 519) less the window's (485, 305) puts the top left corner at (474,
    // 214).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // Zero interval and single shot: starting it again before the event loop turns only restarts
    // it, so many requests end in one updateActions. It is made first so that it exists while the
    // later stages run.
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    FUpdateTimer->setSingleShot(true);
    FUpdateTimer->setInterval(0);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { app::Guarded("updateActions", [this] { updateActions(); }); });

    CreateComponents();
    CreateLayout();
    CreateMenusAndActions();
    BindShellHandlers();
    BindDocumentHandlers();
}

TOrvishMain::~TOrvishMain()
{
    // Nothing of this form answers while its parts go: the widgets' destructor frees the children
    // after this body has run.
    qApp->removeEventFilter(this);
    // The syntax manager outlives this body as a child of the window, so its callback is cleared
    // here.
    SyntaxManager1->OnLexerChanged = nullptr;
    // The lexer menu may not exist, hence the test.
    if (SyntaxManager1->LexersMenu())
        disconnect(SyntaxManager1->LexersMenu(), nullptr, this, nullptr);
    // Deleting pages below changes the current tab. Still connected, the handler would call
    // UpdateActiveDocument on a window that is half gone.
    disconnect(PageControl1, nullptr, this, nullptr);
    FUpdateTimer->stop();
    // The documents go before the shared tools they are attached to.
    SetCurrentMemo(nullptr);
    // Deleting a page also takes it out of the tab control, so the count falls by one each time
    // and index 0 is the next document.
    while (PageControl1 && PageControl1->count() > 0)
        delete PageControl1->widget(0);
    // Cleared only when it points here, so another window's pointer is kept.
    if (OrvishMain == this)
        OrvishMain = nullptr;
}

// Each component takes the window as its parent, so Qt frees it only after the destructor's body
// has run.
void TOrvishMain::CreateComponents()
{
    files = CreateMainImages(this);
    SyntaxManager1 = new TSyntaxManager(this);
    SyntaxManager1->setObjectName(QStringLiteral("SyntaxManager1"));
    SyntaxManager1->SetMenuPlainText(QStringLiteral("Plain Text"));
    SyntStyles1 = Named(new TSyntStyles(this), "SyntStyles1");
    SharedStyles = Named(new TSyntStyles(this), "SharedStyles");
    SyntKeyMapping2 = Named(new TSyntKeyMapping(this), "SyntKeyMapping2");
    // Every editor takes its keys from here: the editor's own commands with their usual keys
    // (Ctrl+J the code templates), until the user's stored mapping replaces them.
    FillDefaultKeyMapping(SyntKeyMapping2);
    TemplatePopup1 = Named(new TTemplatePopup(this), "TemplatePopup1");
    TemplatePopup1->SetDropDownCount(15);
    vxSyntPrinter1 = Named(new TvxSyntPrinter(this), "vxSyntPrinter1");
    vxSyntPrinter1->SetHeader(QStringLiteral("\t\t#title#\r\n \r\n"));
    vxSyntPrinter1->SetFooter(QStringLiteral(" \r\n#datetime#\t\tPage #page#\r\n"));
    vxSyntPrinter1->SetLineNumbersPos(TvxSyntPrinter::lnpLeft);
    SyntFindDialog1 = Named(new TSyntFindDialog(this), "SyntFindDialog1");
    SyntFindDialog1->SetNoSearchMsg(QStringLiteral("Search string '%s' not found."));
    SyntReplaceDialog1 = Named(new TSyntReplaceDialog(this), "SyntReplaceDialog1");
    SyntReplaceDialog1->SetNoSearchMsg(QStringLiteral("Search string '%s' not found."));
    SyntReplaceDialog1->SetReplacePrompt(QStringLiteral("Replace this occurence of '%s'?"));
    SyntAutoReplace1 = Named(new TSyntAutoReplace(this), "SyntAutoReplace1");
    // Emptied first, so the list holds exactly the three pairs below, each written as typed
    // word=replacement.
    SyntAutoReplace1->Items()->Clear();
    for (const char *item : {"ad=add", "thsi=this", "gte=get"})
        SyntAutoReplace1->Items()->Add(QLatin1String(item));
    vxMacroRecorder1 = Named(new TvxMacroRecorder(this), "vxMacroRecorder1");
    vxMultiReplace1 = Named(new TvxMultiReplace(this), "vxMultiReplace1");
    ActionList1 = Named(new TvxActionList(this), "ActionList1");
    Timer1 = Named(new QTimer(this), "Timer1");
    // One minute, in milliseconds. The timer is only set up here, not started; once it runs, each
    // timeout saves through actSaveAllExecute.
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, [this] { app::Guarded("Timer1", [this] { actSaveAllExecute(); }); });
}

void TOrvishMain::CreateLayout()
{
    maintolbar = Named(new QToolBar(QStringLiteral("Main toolbar"), this), "maintolbar");
    HTMLtoolbar = Named(new QToolBar(QStringLiteral("HTML toolbar"), this), "HTMLtoolbar");
    PHPtoolbar = Named(new QToolBar(QStringLiteral("PHP Toolbar"), this), "PHPtoolbar");
    for (QToolBar *bar : {maintolbar, HTMLtoolbar, PHPtoolbar})
        addToolBar(Qt::TopToolBarArea, bar);

    LMDSplitterPanel1 = Named(new QSplitter(Qt::Horizontal, this), "LMDSplitterPanel1");
    setCentralWidget(LMDSplitterPanel1);

    // The tool box.
    auto *pane1 = Named(new QWidget(LMDSplitterPanel1), "LMDSplitterPane1");
    pane1->setMinimumWidth(250);
    auto *pane1Layout = new QVBoxLayout(pane1);
    pane1Layout->setContentsMargins(0, 0, 0, 0);
    AdvOfficePager1 = Named(new QTabWidget(pane1), "AdvOfficePager1");
    AdvOfficePager1->setTabPosition(QTabWidget::West);
    pane1Layout->addWidget(AdvOfficePager1);

    // Made without a parent, like the widgets passed to Page; it gets one only when the Projects
    // page takes it in below.
    auto *pager2 = Named(new QTabWidget, "AdvOfficePager2");
    auto *cbFTPAddress = Named(new QComboBox, "cbFTPAddress");
    // An explicit hide survives being added to a layout, so this field and the two below do not
    // appear when their page is shown.
    cbFTPAddress->hide();
    auto *edftpurl = Named(new QLineEdit, "edftpurl");
    edftpurl->hide();
    auto *cbProjectpath = Named(new QLineEdit, "cbProjectpath");
    cbProjectpath->hide();
    Page(pager2, "AdvOfficePager21", QStringLiteral("Local disc"),
         {Named(new QTreeWidget, "LMDShellTree2"), Named(new QListWidget, "LMDShellList2"),
          Named(new QComboBox, "cbFilesfilter2"), edftpurl, cbProjectpath});
    Page(pager2, "AdvOfficePager22", QStringLiteral("Remote view"),
         {Named(new QListWidget, "MFtpListView1"), cbFTPAddress, Named(new QPlainTextEdit, "MFtpMessenger1"),
          Named(new QComboBox, "cbFTPfilter")});
    auto *AdvToolBar1 = Named(new QToolBar, "AdvToolBar1");
    auto *cbprojects = Named(new QComboBox, "cbprojects");
    AdvToolBar1->addWidget(cbprojects);
    Page(AdvOfficePager1, "AdvOfficePager11", QStringLiteral("Projects"), {AdvToolBar1, pager2});

    SyntaxTreeView1 = Named(new TSyntaxTreeView, "SyntaxTreeView1");
    Page(AdvOfficePager1, "AdvOfficePager13", QStringLiteral("Code Browser"),
         {Named(new QLineEdit, "edit3"), SyntaxTreeView1});
    Page(AdvOfficePager1, "AdvOfficePage1", QStringLiteral("My SQL"),
         {Named(new QComboBox, "cbsql"), Named(new QTreeWidget, "treesql")});
    Page(AdvOfficePager1, "AdvOfficePage3", QStringLiteral("Computer"),
         {Named(new QTreeWidget, "LMDShellTree1"), Named(new QListWidget, "LMDShellList1"),
          Named(new QComboBox, "cbFilesfilter")});
    Page(AdvOfficePager1, "AdvOfficePage2", QStringLiteral("Clipboard"), {Named(new QListWidget, "AdvCodeList1")});
    Page(AdvOfficePager1, "AdvOfficePage4", QStringLiteral("Code templates"), {Named(new QListWidget, "AdvCodeList2")});

    // The documents above the message panel.
    auto *pane2 = Named(new QSplitter(Qt::Vertical, LMDSplitterPanel1), "LMDSplitterPane2");
    // The vertical splitter stacks its children in order of creation, so the document area must be
    // made before syntpanel to stand above it.
    auto *documents = Named(new QWidget(pane2), "DocumentArea");
    auto *documentsLayout = new QVBoxLayout(documents);
    documentsLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = Named(new QTabWidget(documents), "PageControl1");
    PageControl1->setTabsClosable(true);
    PageControl1->setDocumentMode(true);
    // Also fires when the last tab goes, when there is no active frame; hence the null test. The
    // active document is updated first, then the analysis of the new tab's editor is reset.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        app::Guarded("PageControl1Change", [this] {
            UpdateActiveDocument();
            if (TEditorFrame *frame = GetActiveFrame())
                frame->EditorMaster->ResetAnalysis();
        });
    });
    documentsLayout->addWidget(PageControl1);
    auto *filtermemo = Named(new QPlainTextEdit(documents), "filtermemo");
    filtermemo->hide();
    documentsLayout->addWidget(filtermemo);

    syntpanel = Named(new QWidget(pane2), "syntpanel");
    auto *syntLayout = new QVBoxLayout(syntpanel);
    syntLayout->setContentsMargins(0, 0, 0, 0);
    pcTodo = Named(new QTabWidget(syntpanel), "pcTodo");
    syntLayout->addWidget(pcTodo);
    Page(pcTodo, "tsTodo", QStringLiteral("ToDo List"), {Named(new QToolBar, "todotoolbar"), Named(new QTreeWidget, "lvtodo")});
    Page(pcTodo, "tsSyntax", QStringLiteral("Syntax Check"), {Named(new QTreeWidget, "lvsyntax")});
    Page(pcTodo, "reDebug", QStringLiteral("Messages"), {Named(new QTreeWidget, "lvDebug")});
    Page(pcTodo, "tbsearch", QStringLiteral("Search results."), {Named(new QTreeWidget, "fl")});
    // While hidden, the panel takes no room in the splitter and the documents get the full height.
    syntpanel->hide();

    // Factors 0 and 1 give extra width to the documents when the window grows, while the tool box
    // keeps its own.
    LMDSplitterPanel1->setStretchFactor(0, 0);
    LMDSplitterPanel1->setStretchFactor(1, 1);
    // 256 for the tool box leaves 715 for the documents, together the window's starting width of
    // 971.
    LMDSplitterPanel1->setSizes({256, 971 - 256});

    SB = Named(new QStatusBar(this), "SB");
    setStatusBar(SB);
    // One width for each entry of SBPanels; array, loop bound and member must keep the same
    // length.
    const int widths[7] = {80, 88, 88, 80, 100, 340, 386};
    for (int i = 0; i < 7; ++i) {
        SBPanels[i] = new QLabel(SB);
        SBPanels[i]->setObjectName(QStringLiteral("SBPanel%1").arg(i));
        SBPanels[i]->setMinimumWidth(widths[i]);
        // Only the last panel has a stretch factor, so it takes the spare width and the others do
        // not grow.
        SB->addWidget(SBPanels[i], i == 6 ? 1 : 0);
    }

    // A child of the window but in no layout, and hidden: it only holds a text.
    edRoot = Named(new QLineEdit(this), "edRoot");
    edRoot->hide();
}
