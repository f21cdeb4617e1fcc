// Documents of the main window: opening, saving, creating and activating them, and keeping the
// shared tools, the current lexer, the caption and the status bar in step with the active one.
#include "OrvishMain.h"

#include "ActiveEditorCommands.h"
#include "CodeBrowser.h"
#include "EditorFrame.h"
#include "EditorSettings.h"
#include "FrameGutterMarks.h"
#include "FramePopups.h"
#include "FtpDocuments.h"
#include "Guard.h"
#include "RecentFiles.h"
#include "MainImages.h"

#include "vxActns.h"
#include "vxAutoReplace.h"
#include "vxExtHighlight.h"
#include "vxKeyMap.h"
#include "vxMacroRec.h"
#include "vxMultRepl.h"
#include "vxPopupCtrl.h"
#include "vxPrint.h"
#include "vxSyntDlg.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"
#include "vxTabList.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLibrary.h"

#include "Exception.h"
#include "ImageList.h"
#include "IniFile.h"
#include "ProgramFolders.h"
#include "TFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QProgressBar>
#include <QStatusBar>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Keeps one tab page per document and makes the shared tools follow the current page. Opening and
// creating both end in ActivateFrame, which calls UpdateActiveDocument and through it
// SetCurrentMemo, where the printer, dialogs, macro recorder and syntax tree are pointed at the
// editor. Frames report back through the callbacks and signals that NewFrame connects.
// SaveDocument returns whether the file was written, and closing a document relies on that answer.
// UntitledName has to be set before NewFrame, which copies it, and BindDocumentHandlers needs the
// menus and actions to exist.
const char *const kOpenFilter =
    "PHP files (*.php;*.php3;*.php4;*.php5;*.phtml;*.inc)|*.php;*.php3;*.php4;*.php5;*.phtml;*.inc|"
    "HTML files (*.html;*.htm)|*.html;*.htm|CSS files (*.css)|*.css|JavaScript files (*.js)|*.js|"
    "XML files (*.xml;*.xsl)|*.xml;*.xsl|SQL files (*.sql)|*.sql|Perl files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi|"
    "Python files (*.py)|*.py|Ruby files (*.rb)|*.rb|TCL files (*.tcl)|*.tcl|Text files (*.txt)|*.txt|"
    "All files (*.*)|*.*";

// Indexed by TextFormat(), so the order has to match its values 0 to 3.
const char *const kEncodingNames[] = {"ANSI", "Unicode", "Swap Unicode", "UTF-8"};
// 2 is a carriage return alone, 3 a line feed alone.
const char *const kLineBreakNames[] = {"Default", "WIN", "MAC", "UNIX"};

} // namespace

// Null when there is no tab, or when the current page is not an editor frame.
TEditorFrame *TOrvishMain::GetActiveFrame() const
{
    return qobject_cast<TEditorFrame *>(PageControl1->currentWidget());
}

int TOrvishMain::GetFrameCount() const
{
    return PageControl1->count();
}

// An index out of range gives null, because QTabWidget::widget returns null for it.
TEditorFrame *TOrvishMain::GetFrame(int Index) const
{
    return qobject_cast<TEditorFrame *>(PageControl1->widget(Index));
}

// Counted afresh on each call, so there is no total to keep up to date. CloseAll takes it as the
// number of questions still ahead.
int TOrvishMain::ModifiedFrameCount() const
{
    int count = 0;
    for (int i = 0; i < GetFrameCount(); ++i)
        if (GetFrame(i)->GetModified())
            ++count;
    return count;
}

// A file that is already open is only brought to the front, so one file never gets a second tab
// here. Null means that the load failed, which has then been reported, or that the tab was closed
// meanwhile.
TEditorFrame *TOrvishMain::OpenFile(const QString &FileName)
{
    for (int i = 0; i < GetFrameCount(); ++i)
        if (GetFrame(i)->IsSameFile(FileName)) {
            ActivateFrame(GetFrame(i));
            return GetFrame(i);
        }
    TEditorFrame *frame = nullptr;
    // Tells the error path whether this call made the frame: a new one is deleted, a reused
    // untitled document stays.
    bool created = false;
    try {
        if (GetFrameCount() == 1 && GetFrame(0)->IsUntitled() && !GetFrame(0)->GetModified()) {
            // Nothing is lost by loading into the untouched untitled document; a file that
            // cannot be read leaves it as it is (the frame checks before it loads).
            frame = GetFrame(0);
        } else {
            frame = NewFrame();
            created = true;
        }
        // The frame can be destroyed during LoadFromFile; QPointer then turns null, whereas the
        // plain pointer would dangle.
        const QPointer<TEditorFrame> alive(frame);
        frame->LoadFromFile(FileName);
        HideLoadProgress();
        if (!alive)
            return nullptr; // its tab was closed while the file loaded; closing tidied up
    } catch (const EFileError &error) {
        HideLoadProgress();
        if (created)
            delete frame;
        // Deleting the new frame changes the current tab, so commands and shared tools are brought
        // into line before the message box opens.
        EnableDocumentActions();
        UpdateActiveDocument();
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        return nullptr;
    }
    // Chosen by file name and set before ActivateFrame, because UpdateActiveDocument reads the
    // lexer from the frame.
    frame->SetLexer(SyntaxManager1->FindAnalyzer(FileName));
    SyntaxManager1->SetCurrentLexer(frame->Lexer());
    ActivateFrame(frame);
    if (!frame->EditorMaster->hasFocus())
        frame->EditorMaster->setFocus();
    // Files opened while an FTP client is connected are downloads: not remembered.
    if (!FtpDocuments || !FtpDocuments->AnyClientConnected())
        LMDMRUList1->Add(frame->FFileName);
    UpdateStatusBar(frame->EditorMaster);
    RequestUpdate();
    return frame;
}

// True only if the file was written. A cancelled dialog gives false, and so does an EFileError,
// which is shown here and not passed on; callers that close the document must stop on false.
bool TOrvishMain::SaveDocument(TEditorFrame *Frame, bool SaveAs)
{
    if (!Frame)
        return false;
    // An untitled document has no path to write to, so a plain save has to ask for a name as well.
    if (Frame->IsUntitled())
        SaveAs = true;
    bool saved = false;
    try {
        if (SaveAs) {
            TFileDialogRequest request;
            request.Filter = QLatin1String(kOpenFilter);
            request.FileName = Frame->FFileName;
            request.InitialDir = Frame->IsUntitled() ? QString() : QFileInfo(Frame->FFileName).absolutePath();
            request.DefaultExt = QStringLiteral("php");
            // The request works both ways: it carries the suggested name in and the chosen path
            // out.
            if (platform::Prompts().SaveFileDialog(request))
                saved = Frame->SaveToFile(request.FileName);
        } else {
            // SaveToSite is called from this branch only; Save As writes the chosen local file and
            // does not call it.
            saved = Frame->SaveToFile(Frame->FFileName);
            // A document from an FTP site goes back to it once its local copy is saved.
            if (saved && !Frame->FFtpRemoteFile.isEmpty()) {
                ShowRemoteView();
                if (FtpDocuments)
                    FtpDocuments->SaveToSite(Frame);
            }
        }
    } catch (const EFileError &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        saved = false;
    }
    // Runs after every outcome, since Save As can change the name shown in the caption, the tab
    // and the printer title. It refreshes the active document, which need not be the one just
    // saved.
    UpdateActiveDocument();
    RequestUpdate();
    return saved;
}

namespace {

const QString kUnsaved = QStringLiteral("The file contains changes that have not been saved.");

// "All" is offered only while more than one question is left. With three modified documents
// CloseAll passes 3, 2 and 1 in turn, so the last prompt lacks it.
TMsgDlgButtons PromptButtons(bool Several)
{
    TMsgDlgButtons buttons = mbYesNoCancel;
    if (Several)
        buttons |= mbAll;
    return buttons;
}

} // namespace

// Only asks; the caller saves or stops according to the answer. For a site "Shop", folder "/www"
// and file "a.php" the first line reads "[Shop]/www/a.php".
TModalResult TOrvishMain::AskSaveBeforeClose(TEditorFrame *Frame, bool Several)
{
    QString name;
    if (Frame->IsUntitled())
        name = Frame->FUntitledName;
    else if (!Frame->FFtpRemoteFile.isEmpty())
        name = QStringLiteral("[") + Frame->FFtpSiteName + QStringLiteral("]") + Frame->FFtpRemoteDir + QStringLiteral("/")
            + Frame->FFtpRemoteFile;
    else
        name = QFileInfo(Frame->FFileName).fileName();
    const QString text = name + QStringLiteral("\r\n") + kUnsaved + QStringLiteral("\r\nDo you want to save the changes?");
    return platform::Prompts().MessageDlg(text, mtConfirmation, PromptButtons(Several));
}

// The three prompts before work on a saved file: an untitled document gets one line of its own,
// a document from an FTP site names the site, its folder and the local copy.
static TModalResult AskSaveBefore(TEditorFrame *Frame, bool Several, const QString &UntitledLine,
                                  const QString &LastLine, TMsgDlgButtons UntitledButtons)
{
    QString text;
    TMsgDlgButtons buttons = PromptButtons(Several);
    // An untitled document uses the caller's own buttons.
    if (Frame->IsUntitled()) {
        text = Frame->FUntitledName + QStringLiteral("\r\n") + UntitledLine;
        buttons = UntitledButtons;
    } else {
        const QString file = QFileInfo(Frame->FFileName).fileName();
        const QString name = Frame->FFtpSiteName.isEmpty()
            ? file
            : QStringLiteral("[") + Frame->FFtpSiteName + QStringLiteral("]") + Frame->FFtpRemoteDir + QStringLiteral("/") + file;
        text = name + QStringLiteral("\r\n") + kUnsaved + QStringLiteral("\r\n") + LastLine;
    }
    return platform::Prompts().MessageDlg(text, mtConfirmation, buttons);
}

TModalResult TOrvishMain::AskSaveBeforePreview(TEditorFrame *Frame, bool Several)
{
    return AskSaveBefore(Frame, Several, QStringLiteral("Do you want to save file before viewing it on Server?"),
                         QStringLiteral("Do you want to save the changes before viewing it on Server?"), PromptButtons(Several));
}

TModalResult TOrvishMain::AskSaveBeforeDebug(TEditorFrame *Frame, bool Several)
{
    return AskSaveBefore(Frame, Several, QStringLiteral("Please save file before dedugging."),
                         QStringLiteral("Do you want to save the changes before debugging?"), PromptButtons(Several));
}

// For an untitled document the choice is Yes or Cancel, without No or All, since it has no file
// yet that could be sent.
TModalResult TOrvishMain::AskSaveBeforeUpload(TEditorFrame *Frame, bool Several)
{
    return AskSaveBefore(Frame, Several, QStringLiteral("Please save file before uploading to FTP"),
                         QStringLiteral("Do you want to save the changes before uploading to FTP?"),
                         TMsgDlgButtons(mbYes | mbCancel));
}

void TOrvishMain::ApplyEditorDefaults(TCustomSyntaxMemo *Memo)
{
    // The options dialog gave the frame its editor settings; without it every editor gets the
    // hidden settings editor's defaults.
    if (EditorSettingsForm())
        return;
    Memo->TabList()->SetAsString(QStringLiteral("4"));
    // The family the system's fixed font resolves to ("monospace" itself names no font).
    static const QString family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    Memo->Font()->SetName(family);
    Memo->Font()->SetHeight(-13);
}

// Creates a frame, connects it, puts it in a tab and makes it active. The caller sets UntitledName
// first and loads any text afterwards.
TEditorFrame *TOrvishMain::NewFrame()
{
    // Made without a parent; addTab in HostFrame hands it to the tab control, which owns it from
    // then on.
    auto *frame = new TEditorFrame;
    frame->FUntitledName = UntitledName;
    frame->FOnCaptionChange = [this](TEditorFrame *Sender) { FrameCaptionChanged(Sender); };
    frame->EditorMaster->SetKeyMapping(SyntKeyMapping2);
    frame->Options = &RunOptions;
    frame->OnLoadProgress = [this](qint64 Read, qint64 Total) { ShowLoadProgress(Read, Total); };
    // The editors share one set of styles, so a change made through one frame has to repaint all
    // of them.
    frame->OnStylesChanged = [this] {
        for (int i = 0; i < GetFrameCount(); ++i)
            GetFrame(i)->EditorMaster->viewport()->update();
    };
    frame->OnUpload = [this](TEditorFrame *Sender, const QString &LocalFile) {
        if (FtpDocuments)
            FtpDocuments->UploadFrame(Sender, LocalFile);
    };
    // Created with the first frame and then shared by all later ones; the main window is the
    // parent.
    if (!FGutterImages)
        FGutterImages = CreateGutterImages(this);
    frame->SetGutterImages(FGutterImages);
    frame->EditorMaster->SetUserStyles(SharedStyles);
    ApplyEditorDefaults(frame->EditorMaster);
    AttachFramePopups(frame, *this);
    AttachActiveEditorCommands(*this, *frame);
    connect(frame, &TEditorFrame::ModifiedChanged, this, [this](TEditorFrame *Frame) { app::Guarded("FrameModifiedChanged", [&] { FrameModifiedChanged(Frame); }); });
    connect(frame, &TEditorFrame::EditorEntered, this,
            [this](TEditorFrame *Frame) { app::Guarded("EditorMasterEnter", [&] { SetCurrentMemo(Frame->EditorMaster); }); });
    // The frame must be in the tab control before ActivateFrame, because setCurrentWidget works
    // only on a page that is already there.
    HostFrame(frame);
    frame->EditorMaster->SetReadOnly(FReadOnlyMode);
    ActivateFrame(frame);
    frame->HyperlinkHighlighter1->SetActive(FHyperlinkHlt);
    TemplatePopup1->SetSyntMemo(frame->EditorMaster);
    // The first tab takes the count from 0 to 1, which is what makes the document commands
    // available.
    EnableDocumentActions();
    return frame;
}

void TOrvishMain::HostFrame(TEditorFrame *Frame)
{
    PageControl1->addTab(Frame, Frame->GetDisplayName());
    // The icon is set by tab index, so the page has to be added first.
    UpdateTabImage(Frame);
    setWindowTitle(Frame->GetDisplayName());
}

// Calls UpdateActiveDocument itself because setCurrentWidget signals nothing when the frame is
// already current, for instance after its lexer or file has changed.
void TOrvishMain::ActivateFrame(TEditorFrame *Frame)
{
    PageControl1->setCurrentWidget(Frame);
    UpdateActiveDocument();
}

// The caption has three forms: the untitled name in brackets, such as "[Untitled-3]", the site
// title and remote file for a local copy of an FTP document, or the full path in brackets.
QString TOrvishMain::WindowCaptionFor(TEditorFrame *Frame) const
{
    if (Frame->IsUntitled())
        return QStringLiteral("YJB PHP editor [") + Frame->FUntitledName + QStringLiteral("]");
    // Both paths are cleaned so that doubled separators or ".." do not spoil the comparison. Only
    // files directly in tmp match, not those in its subfolders.
    const QString tmp = QDir::cleanPath(platform::ProfileFile(QStringLiteral("tmp")));
    if (QDir::cleanPath(QFileInfo(Frame->FFileName).absolutePath()) == tmp)
        return QStringLiteral("YJB PHP editor ") + Frame->FFtpTitle + QStringLiteral("/") + Frame->FFtpRemoteFile;
    return QStringLiteral("YJB PHP editor [") + Frame->FFileName + QStringLiteral("]");
}

// Copies state from the active frame to the shared tools, so a change has to reach the frame
// before this is called. Without a frame only the two lists at the end are cleared.
void TOrvishMain::UpdateActiveDocument()
{
    if (TEditorFrame *frame = GetActiveFrame()) {
        // SetCurrentMemo sets the lexer too, but returns early when the editor is unchanged; this
        // line covers a new lexer in the same editor.
        SyntaxManager1->SetCurrentLexer(frame->Lexer());
        SetCurrentMemo(frame->EditorMaster);
        vxSyntPrinter1->SetTitle(frame->GetDisplayName());
        setWindowTitle(WindowCaptionFor(frame));
        SetApplicationTitle(frame->GetDisplayName());
        PageControl1->setTabText(PageControl1->currentIndex(), frame->FFtpRemoteFile.isEmpty()
                                                                   ? frame->GetDisplayName()
                                                                   : frame->FFtpRemoteFile);
        UpdateTreeImages(*this, frame->Lexer());
        UpdateStatusBar(frame->EditorMaster);
    }
    // Cleared on every call, so entries put there before a save or a change of tab are gone
    // afterwards.
    for (const char *name : {"lvsyntax", "lvDebug"})
        if (auto *list = findChild<QTreeWidget *>(QLatin1String(name)))
            list->clear();
}

TCustomSyntaxMemo *TOrvishMain::CurrentMemo() const
{
    return qobject_cast<TCustomSyntaxMemo *>(FCurrentMemo.data());
}

// Points every shared tool at one editor, or detaches them all for null. CloseFrame passes null
// before it deletes a frame, so that no tool keeps a pointer to the dying editor.
void TOrvishMain::SetCurrentMemo(TCustomSyntaxMemo *Memo)
{
    // CurrentMemo is null also when FCurrentMemo holds an object that fails the cast. A null Memo
    // then equals it, yet the tools still have to be detached, hence the second test.
    if (Memo == CurrentMemo() && (Memo || !FCurrentMemo))
        return;
    vxSyntPrinter1->SetSyntMemo(Memo);
    SyntAutoReplace1->SetSyntMemo(Memo);
    TemplatePopup1->SetSyntMemo(Memo);
    SyntFindDialog1->SetControl(Memo);
    SyntReplaceDialog1->SetControl(Memo);
    vxMacroRecorder1->SetSyntMemo(Memo);
    vxMultiReplace1->SetSyntMemo(Memo);
    // The cast gives null if the action is missing or of another class, and the step is skipped.
    if (auto *action = qobject_cast<TvxBaseMemoAction *>(Action(QStringLiteral("vxCustomizeLexerPropertiesAction1"))))
        action->SetSyntMemo(Memo);
    // A tree collapsed to width 0 is left without an editor, so it has nothing to follow while it
    // cannot be seen.
    if (SyntaxTreeView1->width() == 0 || !Memo)
        SyntaxTreeView1->SetSyntaxMemo(nullptr);
    else
        SyntaxTreeView1->SetSyntaxMemo(Memo);
    FCurrentMemo = Memo;
    if (Memo) {
        UpdateStatusBar(Memo);
        // A memo attached to a text source takes its lexer from there; only a memo without one is
        // asked for its own.
        TSyntAnalyzer *lexer = Memo->TextSource() ? Memo->TextSource()->GetSyntaxAnalyzer() : Memo->SyntaxAnalyzer();
        SyntaxManager1->SetCurrentLexer(lexer);
    }
    RequestUpdate();
}

void TOrvishMain::FrameCaptionChanged(TEditorFrame *Frame)
{
    // NewFrame sets the callback before the frame is hosted, so a call can arrive while there is
    // no tab; the index is then -1.
    const int index = PageControl1->indexOf(Frame);
    if (index >= 0)
        PageControl1->setTabText(index, Frame->FFtpRemoteFile.isEmpty() ? Frame->GetDisplayName() : Frame->FFtpRemoteFile);
    UpdateTabImage(Frame);
    if (Frame == GetActiveFrame()) {
        vxSyntPrinter1->SetTitle(Frame->GetDisplayName());
        SetApplicationTitle(Frame->GetDisplayName());
    }
}

// Kept as a dynamic property of the application object, from which ApplicationTitle reads it back.
void TOrvishMain::SetApplicationTitle(const QString &Title)
{
    QCoreApplication::instance()->setProperty("Title", Title);
}

// Empty until a title has been set, since an unset property converts to an empty string.
QString TOrvishMain::ApplicationTitle()
{
    return QCoreApplication::instance()->property("Title").toString();
}

// Selects the second page, index 1; without the pager nothing happens.
void TOrvishMain::ShowRemoteView()
{
    if (auto *pager = findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2")))
        pager->setCurrentIndex(1);
}

// Must follow CreateMenusAndActions, because the recent-files list is handed the Reopen1 menu and
// the Clearlist1 action.
void TOrvishMain::BindDocumentHandlers()
{
    BindAction(
        QStringLiteral("actClose"), [this] { actCloseExecute(); }, [this] { return GetActiveFrame() != nullptr; });
    BindAction(
        QStringLiteral("actCloseAll"),
        [this] {
            // True lets one answer of "All" cover the remaining modified documents.
            CloseAll(true);
            // A frame is there after a cancel, and also after a full close, since CloseFrame makes
            // a fresh untitled one. Its caption is set again here.
            if (TEditorFrame *active = GetActiveFrame())
                setWindowTitle(WindowCaptionFor(active));
        },
        [this] { return GetFrameCount() > 0; });
    BindAction(QStringLiteral("PrintSetupAction"), [this] { PrintSetupActionExecute(); });
    // Has to exist before the first OpenFile, which adds to it, and be loaded before
    // OpenRecentFilesAtStart reads its items.
    LMDMRUList1 = new TRecentFiles(findChild<QMenu *>(QStringLiteral("Reopen1")), Action(QStringLiteral("Clearlist1")),
                                   [this](const QString &File) { OpenFile(File); }, this);
    LMDMRUList1->Load();
    BindAction(QStringLiteral("Clearlist1"), [this] { LMDMRUList1->Clear(); });
    // The signal gives the index of the clicked tab, which may be in the background; clframe
    // activates it first, so the save question concerns the visible document.
    connect(PageControl1, &QTabWidget::tabCloseRequested, this,
            [this](int Index) { app::Guarded("clframe", [this, Index] { clframe(Index); }); });
}

// The dialog works on the printer object that vxSyntPrinter1 uses, so accepted settings apply
// without being copied.
void TOrvishMain::PrintSetupActionExecute()
{
    QPageSetupDialog dialog(vxSyntPrinter1->SystemPrinter(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    platform::Prompts().ShowModal(&dialog);
}

void TOrvishMain::UpdateTabImage(TEditorFrame *Frame)
{
    const int index = PageControl1->indexOf(Frame);
    if (index < 0)
        return;
    const int image = Frame->GetModified() ? mainimages::ModifiedDocument : mainimages::SavedDocument;
    PageControl1->setTabIcon(index, QIcon(QPixmap::fromImage(files->Image(image))));
}

// A background document can change as well, so its icon is always updated but the status bar only
// for the active one. The update request is needed because Save and Save All depend on the
// modified state.
void TOrvishMain::FrameModifiedChanged(TEditorFrame *Frame)
{
    UpdateTabImage(Frame);
    if (Frame == GetActiveFrame())
        UpdateStatusBar(Frame->EditorMaster);
    RequestUpdate();
}

// The counter moves before the name is built: from 2 it becomes 3 and the document is
// "Untitled-3". CloseFrame names its replacement document from the same counter without raising
// it.
void TOrvishMain::NewFromTemplate(const QString &SampleName, const QString &TemplateFile)
{
    ++UntitledCounter;
    UntitledName = QStringLiteral("Untitled-%1").arg(UntitledCounter);
    TEditorFrame *frame = NewFrame();
    // An empty sample name gives a null lexer, meaning plain text.
    TSyntAnalyzer *lexer = SampleName.isEmpty() ? nullptr : SyntaxManager1->FindAnalyzer(SampleName);
    frame->SetLexer(lexer);
    SyntaxManager1->SetCurrentLexer(lexer);
    const QString path = platform::ProfileFile(TemplateFile);
    try {
        // The text is loaded through the editor, not through the frame's LoadFromFile as in
        // OpenFile, since the template only supplies text and the document keeps its untitled
        // name.
        frame->EditorMaster->LoadFromFile(path);
    } catch (const EFileError &) {
        // The document is made all the same; only its text is missing.
        SBPanels[5]->setText(QStringLiteral("Template \"%1\" is missing: the new document starts empty.")
                                 .arg(QDir::toNativeSeparators(path)));
    }
    TSyntMemoStrings *lines = frame->EditorMaster->GetLines();
    // Set after loading, so that the run options decide the line breaks and encoding of a new
    // document, whatever the template used.
    lines->SetLineBreakStyle(RunOptions.NewLineBreakStyle());
    lines->SetTextFormat(RunOptions.NewTextFormat());
    frame->FUntitledName = UntitledName;
    setWindowTitle(QStringLiteral("YJB PHP editor [") + frame->FUntitledName + QStringLiteral("]"));
    FrameCaptionChanged(frame);
    UpdateStatusBar(frame->EditorMaster);
    frame->EditorMaster->setFocus();
    RequestUpdate();
}

// Reads everything from the given editor on each call. Panels 3 and 4 keep their old text if the
// editor reports a value outside 0 to 3.
void TOrvishMain::UpdateStatusBar(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return;
    const QPoint caret = Memo->CaretPos();
    // Lines count from 0 inside the editor, columns are shown as they are: a caret at x 4, y 0
    // reads "Pos 4: Ln 1".
    SBPanels[0]->setText(QStringLiteral("Pos %1: Ln %2").arg(caret.x()).arg(caret.y() + 1));
    SBPanels[1]->setText(Memo->GetModified() ? QStringLiteral("Modified") : QString());
    SBPanels[2]->setText(Memo->ReplaceMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    const int format = Memo->GetLines()->TextFormat();
    if (format >= 0 && format <= 3)
        SBPanels[4]->setText(QLatin1String(kEncodingNames[format]));
    const int breaks = Memo->GetLines()->LineBreakStyle();
    if (breaks >= 0 && breaks <= 3)
        SBPanels[3]->setText(QLatin1String(kLineBreakNames[breaks]));
    // Shares panel 3 with the line break name and so must come last. The first call after
    // recording ends shows the line break again.
    if (vxMacroRecorder1->IsRecording())
        SBPanels[3]->setText(QStringLiteral("Recording"));
}

void TOrvishMain::actOpenExecute()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open");
    request.Filter = QLatin1String(kOpenFilter);
    // Starts in the folder of the active document; an untitled one has none, so the request then
    // keeps its default folder.
    if (TEditorFrame *frame = GetActiveFrame(); frame && !frame->IsUntitled())
        request.InitialDir = QFileInfo(frame->FFileName).absolutePath();
    if (platform::Prompts().OpenFileDialog(request))
        OpenFile(request.FileName);
}

// A failed or cancelled save does not stop the loop, unlike in CloseAll, because nothing is closed
// here. Each untitled document that was modified asks for a name.
void TOrvishMain::actSaveAllExecute()
{
    for (int i = 0; i < GetFrameCount(); ++i)
        if (GetFrame(i)->GetModified())
            SaveDocument(GetFrame(i), false);
}

// The value is also stored, because NewFrame applies it to documents opened later.
void TOrvishMain::SetHyperlinkHlt(bool Value)
{
    FHyperlinkHlt = Value;
    for (int i = 0; i < GetFrameCount(); ++i)
        GetFrame(i)->HyperlinkHighlighter1->SetActive(Value);
}

// False means that there was nothing to reopen or that neither option is set. True means only that
// reopening was tried, not that a document is open.
bool TOrvishMain::OpenRecentFilesAtStart()
{
    // A copy, because OpenFile adds to the recent list while the loop below is still walking
    // through it.
    const QStringList recent = LMDMRUList1->Items();
    if (RunOptions.StartOption == QLatin1String("rbopenlast")) {
        if (recent.isEmpty() || !QFileInfo::exists(recent.first()))
            return false;
        TEditorFrame *frame = OpenFile(recent.first());
        // OpenFile has already dealt with the failure, so the attempt still counts as done.
        if (!frame)
            return true;
        // The saved caret and selection belong to the file named in the state file only.
        const QString state = platform::ProfileFile(QStringLiteral("state.ini"));
        if (QFileInfo::exists(state)
            && TIniFile(state).ReadString(QStringLiteral("File"), QStringLiteral("Name"), QString()) == frame->FFileName)
            frame->EditorMaster->LoadStateFromFile(state);
        return true;
    }
    if (RunOptions.StartOption == QLatin1String("rbReopenall")) {
        if (recent.isEmpty())
            return false;
        // Files that no longer exist are passed over without a message. Each opened file becomes
        // active in turn, so the last one opened ends up in front.
        for (const QString &file : recent)
            if (QFileInfo::exists(file))
                OpenFile(file);
        return true;
    }
    return false;
}

// The bar is made on the first call and found by its object name on later ones, since
// HideLoadProgress only hides it.
void TOrvishMain::ShowLoadProgress(qint64 Read, qint64 Total)
{
    auto *bar = SB->findChild<QProgressBar *>(QStringLiteral("LoadProgress"));
    if (!bar) {
        bar = new QProgressBar(SB);
        bar->setObjectName(QStringLiteral("LoadProgress"));
        bar->setMaximumWidth(200);
        bar->setFormat(QStringLiteral("Loading %p%"));
        SB->addPermanentWidget(bar);
    }
    // Kilobytes keep big files within the bar's range.
    bar->setRange(0, int(std::max<qint64>(1, Total / 1024)));
    // Both values are whole kilobytes: 5,242,880 bytes give a range of 0 to 5120, and 2,621,440
    // bytes read show 50%. A total below 1024 gets an upper end of 1, because a range of 0 to 0
    // would turn the bar into a busy indicator.
    bar->setValue(int(Read / 1024));
    bar->show();
}

// OpenFile calls this after a load and after an EFileError alike; if no bar was ever made, nothing
// happens.
void TOrvishMain::HideLoadProgress()
{
    if (auto *bar = SB->findChild<QProgressBar *>(QStringLiteral("LoadProgress")))
        bar->hide();
}
