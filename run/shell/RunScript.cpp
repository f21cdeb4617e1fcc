/*
 * Turns the active document into a web address and hands that to a browser. The plain run and the
 * browser commands differ only in the callback they give to Run, which refreshes the request
 * handler's snapshot, picks one road and lets it work out the address. A road returns true only
 * after it has called the callback, and the debug run depends on that result. A cancelled
 * question, a failed save or a missing option ends a road early with false. Copies written beside
 * documents are remembered in FCopies until DeleteCopies removes them.
 */
#include "RunScript.h"

#include "PhpProgram.h"

#include "RunServer.h"
#include "RunSnapshot.h"

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "RunOptionsDialog.h"

#include "Projects.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntMemo.h"

#include "Exception.h"
#include "Opener.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <utility>

namespace {

// Untitled documents are copied here, and UpdateSnapshot passes the same path to DocumentRoot, so
// both must go on using this one function.
QString TmpFolder()
{
    return platform::ProfileFile(QStringLiteral("tmp"));
}

// mrAll counts as a yes too. Callers deal with mrCancel first, so false here means that the user
// goes on without saving.
bool IsSave(TModalResult Result)
{
    return Result == mrYes || Result == mrAll;
}

} // namespace

TRunScript::TRunScript(TOrvishMain &Main, run::TRunServer &Server) : QObject(&Main), FMain(Main), FServer(Server)
{
    setObjectName(QStringLiteral("RunScript"));
    PortFor = [](int ItemIndex) -> std::uint16_t { return ItemIndex == 0 ? 8080 : 80; };
}

TRunScript::~TRunScript() = default;

void TRunScript::ShowOptions(int Page)
{
    if (frmRunOptions)
        frmRunOptions->ShowOptionsPage(Page);
    // The snapshot's PHP program comes from the options, so it is read again after the page was
    // shown, and also when there is no dialog.
    UpdateSnapshot();
}

void TRunScript::UpdateSnapshot()
{
    TEditorFrame *frame = FMain.GetActiveFrame();
    run::TRunSnapshot snapshot;
    snapshot.FileName = frame ? frame->FFileName.toStdString() : std::string();
    snapshot.PhpProgram = PhpProgram(FMain.RunOptions).toStdString();
    snapshot.Root = run::DocumentRoot(snapshot.FileName, TmpFolder().toStdString());
    if (FMain.edRoot)
        FMain.edRoot->setText(QString::fromStdString(snapshot.Root));
    // All fields are filled in before this single Set, so file name, program and root are
    // published together and not one by one.
    FServer.Snapshot().Set(std::move(snapshot));
}

void TRunScript::DeleteCopies()
{
    // The result of remove is ignored, so a copy that is already gone does no harm, and the
    // cleared list makes a second call do nothing.
    for (const QString &copy : std::as_const(FCopies))
        QFile::remove(copy);
    FCopies.clear();
}

// ---- Addresses ------------------------------------------------------------------------------------

QUrl TRunScript::ExternalAddress(const QString &Host, const QString &Root, const QString &FileName)
{
    QString root = Root;
    // Stops at one character, so a root of "/" is not eaten up here but handled by the next test.
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    // With an empty root the prefix tested below is "/", which every absolute name has; with "/"
    // kept it would be "//" and match none of the usual names.
    if (root == QLatin1String("/"))
        root.clear();
    // The slash belongs to the test: with root "/srv/www" the file "/srv/www2/x.php" must not
    // count as lying below it.
    if (!FileName.startsWith(root + u'/'))
        return {};
    const QStringList segments = FileName.mid(root.size() + 1).split(u'/');
    // Each segment is encoded alone, so the slashes between them stay separators while a blank,
    // "#" or "?" in a name is escaped: "a b/x#1.php" becomes "/a%20b/x%231.php".
    QByteArray path;
    for (const QString &segment : segments)
        path += '/' + QUrl::toPercentEncoding(segment);
    return QUrl(QStringLiteral("http://") + Host + QString::fromLatin1(path), QUrl::StrictMode);
}

QUrl TRunScript::ProjectAddress(const QString &Base, const QString &RemoteFile)
{
    // Both sides lose their slashes at the joint and one is put back: base "site/www\" and remote
    // "/a/b.php" give "site/www/a/b.php".
    QString base = Base;
    base.replace(u'\\', u'/');
    while (base.endsWith(u'/'))
        base.chop(1);
    QString remote = RemoteFile;
    remote.replace(u'\\', u'/');
    while (remote.startsWith(u'/'))
        remote.remove(0, 1);
    // The remote name is not percent-encoded here, so the parser has to be the tolerant one, which
    // accepts a blank.
    return QUrl(base + u'/' + remote, QUrl::TolerantMode);
}

// ---- The run ---------------------------------------------------------------------------------------

void TRunScript::RunExecute()
{
    Run([](const QUrl &Address) { platform::Opener().OpenUrl(Address); });
}

void TRunScript::RunInBrowser(const QString &BrowserPath)
{
    Run([BrowserPath](const QUrl &Address) { platform::Opener().OpenWith(BrowserPath, Address); });
}

void TRunScript::Run(const TOpen &Open)
{
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!frame)
        return;
    // Must come before the road: the browser's request can arrive as soon as the address is
    // opened, and it is answered from the snapshot.
    UpdateSnapshot();
    bool opened = false;
    if (FMain.cbprojects && FMain.cbprojects->currentIndex() >= 0 && frame->FFromProject != 0)
        opened = ProjectRoad(*frame, Open);
    else if (FMain.RunOptions.cbUseExternal)
        opened = ExternalRoad(*frame, Open);
    else
        opened = BuiltInRoad(*frame, Open);
    if (!opened)
        return;
    const TSyntAnalyzer *lexer = FMain.SyntaxManager1 ? FMain.SyntaxManager1->CurrentLexer() : nullptr;
    if (lexer && lexer->objectName() == QLatin1String("SyntAnal16"))
        FMain.DebugExecute(0);
}

bool TRunScript::ProjectRoad(TEditorFrame &Frame, const TOpen &Open)
{
    // Asked twice, before and after the project dialog. The project is looked up anew each time
    // because the list may be saved and loaded in between; its own address wins over the one kept
    // in the frame.
    const auto baseAddress = [this, &Frame] {
        const TFTPSiteInfo2 *project = FMain.FProjects.GetItem(Frame.FProjectIndex);
        const QString url = project ? project->RemoteUrl : QString();
        return url.isEmpty() ? Frame.FProjectUrl : url;
    };
    QString base = baseAddress();
    if (Frame.FFromProject == 1 && base.isEmpty()) {
        if (platform::Prompts().MessageDlg(QStringLiteral("You need to set Project URL to preview files opened from FTP."),
                                           mtInformation, mbOKCancel)
            != mrOk)
            return false;
        // The project dialog is the projects module's; without it there is nothing to ask.
        auto *projects = FMain.findChild<TProjects *>(QString(), Qt::FindDirectChildrenOnly);
        if (projects && projects->EditProject(Frame.FProjectIndex)) {
            FMain.SaveProjects();
            FMain.LoadProjects(Frame.FProjectName);
        }
        base = baseAddress();
        if (base.isEmpty())
            return false;
    }
    if (Frame.GetModified()) {
        const TModalResult answer = FMain.AskSaveBeforePreview(&Frame, false);
        if (answer == mrCancel)
            return false;
        // Going on without saving is accepted only when the document already exists as a file on
        // disk.
        if (IsSave(answer)) {
            if (!FMain.SaveDocument(&Frame, false))
                return false;
        } else if (!QFileInfo(Frame.FFileName).isFile()) {
            return false;
        }
    } else if (!QFileInfo(Frame.FFileName).isFile()) {
        return false;
    }
    Open(ProjectAddress(base, Frame.FFtpRemoteFile));
    return true;
}

bool TRunScript::ExternalRoad(TEditorFrame &Frame, const TOpen &Open)
{
    const TRunOptionsModel &options = FMain.RunOptions;
    // Serves both missing options and a file outside the root; it returns false so that a caller
    // can leave with "return refuse()".
    const auto refuse = [this] {
        platform::Prompts().MessageDlg(QStringLiteral("Please specify external host and root folder"), mtInformation, mbOK);
        ShowOptions(TfrmRunOptions::pgRunOptions);
        return false;
    };
    if (options.edHost.isEmpty() || options.edRootdirectory.isEmpty())
        return refuse();
    if (Frame.GetModified()) {
        const TModalResult answer = FMain.AskSaveBeforeClose(&Frame, false);
        if (answer == mrCancel)
            return false;
        if (IsSave(answer)) {
            if (!FMain.SaveDocument(&Frame, false))
                return false;
        } else if (!QFileInfo(Frame.FFileName).isFile()) {
            return false;
        }
    } else if (Frame.IsUntitled() || !QFileInfo(Frame.FFileName).isFile()) {
        if (platform::Prompts().MessageDlg(QStringLiteral("Please save file before view it on server"), mtConfirmation,
                                           mbOKCancel)
            != mrOk)
            return false;
        if (!FMain.SaveDocument(&Frame, false))
            return false;
    }
    // Worked out only after the questions above, since saving an untitled document gives it the
    // file name used here.
    const QUrl address = ExternalAddress(options.edHost, options.edRootdirectory, Frame.FFileName);
    if (address.isEmpty())
        return refuse();
    Open(address);
    return true;
}

bool TRunScript::WriteCopy(TEditorFrame &Frame, const QString &FileName)
{
    // Removed first, so that a save that cannot create the file does not leave an earlier run's
    // text to be shown.
    QFile::remove(FileName);
    try {
        // From the text storage, in the document's encoding and line breaks: the document itself
        // (its text, undo and modified mark) is left as it is.
        Frame.EditorMaster->GetLines()->SaveToFile(FileName);
    } catch (const Exception &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        return false;
    }
    return true;
}

bool TRunScript::BuiltInRoad(TEditorFrame &Frame, const TOpen &Open)
{
    if (RequirePhpProgram(FMain).isEmpty()) {
        UpdateSnapshot();
        return false;
    }
    // Taken at the start because it both chooses the copy below and tells at the end whether the
    // modified mark must be restored.
    const bool wasModified = Frame.GetModified();
    // Calling an empty std::function throws, so a cleared PortFor falls back to 8080.
    const std::uint16_t port = PortFor ? PortFor(FMain.RunOptions.cbPort) : 8080;
    try {
        // Listening comes before any copy is written, so a port that cannot be had leaves no new
        // file behind.
        FServer.Listen(port);
    } catch (const Exception &error) {
        platform::Prompts().MessageDlg(
            QStringLiteral("Server port already in use.Please choose another port\n") + error.Message(), mtInformation,
            mbOK);
        ShowOptions(TfrmRunOptions::pgRunOptions);
        return false;
    }
    const QString tmp = TmpFolder();
    // An earlier untitled copy goes away whatever kind of document is shown now.
    QFile::remove(tmp + u'/' + QLatin1String(kCopyName));
    QString page;
    if (Frame.IsUntitled()) {
        if (!WriteCopy(Frame, tmp + u'/' + QLatin1String(kCopyName)))
            return false;
        page = QLatin1String(kCopyName);
    } else if (wasModified) {
        // In the document's own folder, relative links and includes in the copy resolve as they do
        // for the original.
        const QString copy = QFileInfo(Frame.FFileName).absolutePath() + u'/' + QLatin1String(kCopyName);
        if (!WriteCopy(Frame, copy))
            return false;
        // Repeated runs write the same path again, which is listed once.
        if (!FCopies.contains(copy))
            FCopies << copy;
        page = QLatin1String(kCopyName);
    } else {
        page = QFileInfo(Frame.FFileName).fileName();
    }
    const std::uint16_t listening = FServer.Port();
    // 80 is the default port of http and is left out: 8080 gives "localhost:8080", 80 just
    // "localhost".
    const QString host = listening == 80 ? QStringLiteral("localhost") : QStringLiteral("localhost:%1").arg(listening);
    Open(QUrl(QStringLiteral("http://") + host + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(page)),
              QUrl::StrictMode));
    // Only a copy was written, so the document still has unsaved changes and must keep saying so.
    if (wasModified && !Frame.GetModified())
        Frame.SetModified(true);
    return true;
}

// ---- Browsers ---------------------------------------------------------------------------------------

void TRunScript::RunBrowser(const QString &Path, const char *Missing)
{
    const QFileInfo program(Path);
    // A folder can be executable as well, hence the separate test for a file.
    if (!Path.isEmpty() && program.isFile() && program.isExecutable()) {
        RunInBrowser(program.absoluteFilePath());
        return;
    }
    // OK leads to the options page only; the run is not repeated after it.
    if (platform::Prompts().MessageDlg(QLatin1String(Missing), mtInformation, mbOKCancel) == mrOk)
        ShowOptions(TfrmRunOptions::pgBrowsers);
}

void TRunScript::RunIEExecute()
{
    RunBrowser(FMain.RunOptions.edPathIE, "File iexplore.exe not found.Please specify path to Internet Explorer");
}

void TRunScript::RunFFExecute()
{
    RunBrowser(FMain.RunOptions.edPathFF, "File firefox.exe not found.Please specify path to Firefox");
}

void TRunScript::RunOPExecute()
{
    RunBrowser(FMain.RunOptions.edPathOP, "File opera.exe not found.Please specify path to Opera");
}

void TRunScript::configurebrowsersExecute()
{
    ShowOptions(TfrmRunOptions::pgBrowsers);
}
