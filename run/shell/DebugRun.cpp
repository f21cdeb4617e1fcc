/*
 * Runs a document's file through php-cgi and turns what it prints into list rows and caret moves.
 * DebugExecute picks the program and script, then either starts the run or parks it in FPending
 * while the running one is killed. Output and error text go through separate readers into List.
 * The status change at the end finishes both readers, removes the private folder and starts a
 * parked run. All runs share the main form's dbg console, so a new one has to wait for the old
 * one's end.
 */
#include "DebugRun.h"

#include "ErrorLine.h"
#include "Guard.h"
#include "MessageList.h"
#include "PhpCommand.h"
#include "PhpProgram.h"

#include "ConsoleIO.h"
#include "EditorFrame.h"
#include "MainImages.h"
#include "OrvishMain.h"

#include "Opener.h"
#include "ProgramFolders.h"
#include "Prompts.h"
#include "Spawn.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntMemo.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTreeView>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcDebug, "pendrel.run.debug")

int ImageOf(run::TPhpMessageKind Kind)
{
    switch (Kind) {
    case run::TPhpMessageKind::Warning:
        return mainimages::WarningMessage;
    case run::TPhpMessageKind::Notice:
        return mainimages::NoticeMessage;
    // Parse and fatal errors share the error image, as does any kind not named above.
    default:
        return mainimages::ErrorMessage;
    }
}

} // namespace

TDebugRun::TDebugRun(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("DebugRun"));
    FModel = new TMessageListModel({QStringLiteral("Line"), QStringLiteral("Error type"), QStringLiteral("Description"),
                                    QStringLiteral("File")},
                                   Main.files, this);
    lvDebug = PlaceMessageList(Main, "lvDebug", FModel, {90, 100, 300, 200});
    connect(lvDebug, &QAbstractItemView::doubleClicked, this, [this] { app::Guarded("lvDebugDblClick", [&] { lvDebugDblClick(); }); });

    auto *io = new TConsoleIO(this);
    io->setObjectName(QStringLiteral("dbg"));
    io->SetTerminateCommand(QStringLiteral("quit"));
    io->SetSplitMode(TConsoleIO::smSplitchar);
    io->SetSplitChar(QChar(10));
    io->SetOnReceiveOutput(TMethod(QStringLiteral("dbgReceiveOutput"),
                                   std::function<TConsoleIO::TReceiveEvent>(
                                       [this](QObject *, const QString &Cmd) { dbgReceiveOutput(Cmd); })));
    io->SetOnReceiveError(TMethod(QStringLiteral("dbgReceiveOutput"),
                                  std::function<TConsoleIO::TReceiveEvent>(
                                      [this](QObject *, const QString &Cmd) { dbgReceiveError(Cmd); })));
    io->SetOnProcessStatusChange(TMethod(QStringLiteral("dbgStatusChange"),
                                         std::function<TConsoleIO::TProcessStatusChangeEvent>(
                                             [this](QObject *, bool Running) { dbgStatusChange(Running); })));
    FMain.dbg = io;
}

TDebugRun::~TDebugRun()
{
    RemoveFolder();
}

void TDebugRun::DebugExecute(int Marker)
{
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!frame)
        return;
    SetErrorLine(*frame, -1);
    TPendingRun run;
    run.Program = RequirePhpProgram(FMain);
    if (run.Program.isEmpty())
        return;

    // Run Script runs the file on disk as it is; an untitled document has none.
    if (Marker == StartedByRun) {
        if (frame->IsUntitled()) {
            ShowMessagePage(FMain, "reDebug");
            FModel->Clear();
            return;
        }
        run.Script = frame->FFileName;
    }

    // Any answer but Yes leaves the old run alone. The save question below can still cancel after
    // a Yes, and then the old run also goes on, since it is stopped only at the very end.
    if (FMain.dbg->GetIsRunning() &&
        platform::Prompts().MessageDlg(
            QStringLiteral("The previous debug run has not ended yet. Stop it and start a new one?"), mtConfirmation,
            mbYesNo) != mrYes)
        return;

    if (Marker != StartedByRun) {
        if (!frame->GetModified() && !frame->IsUntitled() && QFileInfo(frame->FFileName).isFile()) {
            run.Script = frame->FFileName;
        } else {
            switch (FMain.AskSaveBeforeDebug(frame, false)) {
            case mrYes:
                if (!FMain.SaveDocument(frame, false))
                    return;
                run.Script = frame->FFileName;
                break;
            case mrNo:
                // No runs the file as last saved, without the edits in the editor, so there must
                // be one on disk.
                if (frame->IsUntitled() || !QFileInfo(frame->FFileName).isFile())
                    return;
                run.Script = frame->FFileName;
                break;
            default:
                return;
            }
        }
    }

    // Tested again because the old run may have ended while a question was open; then no status
    // change would come to start a parked run.
    if (!FMain.dbg->GetIsRunning()) {
        Start(run);
        return;
    }
    // Its whole process group goes; the new run starts on its end.
    FPending = run;
    // FPending is set before Stop, because the status change starts whatever it finds there.
    // Killing is switched on and the quit command emptied for this one Stop, then both are put
    // back for later runs.
    FMain.dbg->SetEnableKill(true);
    FMain.dbg->SetTerminateCommand(QString());
    FMain.dbg->Stop();
    FMain.dbg->SetEnableKill(false);
    FMain.dbg->SetTerminateCommand(QStringLiteral("quit"));
}

void TDebugRun::Start(const TPendingRun &Run)
{
    ShowMessagePage(FMain, "reDebug");
    FModel->Clear();
    // Both readers start empty, so half a message from the last run cannot join the first text of
    // this one.
    FOutput.Reset();
    FErrors.Reset();
    RemoveFolder();
    try {
        // An empty folder of its own: php-cgi reads a php.ini from its working folder.
        FFolder = platform::MakePrivateFolder("pendrel-debug-");
        FMain.dbg->Start(Run.Program,
                         run::PhpDebugArguments(run::ProfilePhpIni(platform::ProgramFolders().Profile), Run.Script),
                         QString::fromStdString(FFolder), false, run::PhpEnvironment());
        FMain.dbg->Stop();
    } catch (const std::exception &e) {
        qCWarning(lcDebug, "%s", e.what());
        RemoveFolder();
    }
}

void TDebugRun::dbgReceiveOutput(const QString &Cmd)
{
    // The console splits output at character 10, so each piece gets its line break here; error
    // text is passed on as it arrives.
    List(FOutput.Feed(Cmd + QLatin1Char('\n')));
}

void TDebugRun::dbgReceiveError(const QString &Cmd)
{
    List(FErrors.Feed(Cmd));
}

void TDebugRun::dbgStatusChange(bool IsRunning)
{
    if (IsRunning)
        return;
    // The readers are finished before a parked run starts, since Start resets them and would drop
    // a last message still held back.
    List(FOutput.Finish());
    List(FErrors.Finish());
    RemoveFolder();
    // FPending is emptied before Start, so a further status change does not start the same run
    // twice.
    if (FPending)
        Start(*std::exchange(FPending, std::nullopt));
}

void TDebugRun::List(std::vector<run::TPhpMessage> Messages)
{
    std::vector<TMessageRow> rows;
    const auto flush = [&] { FModel->Append(std::exchange(rows, {})); };
    for (run::TPhpMessage &message : Messages) {
        const int line = message.Line - 1;
        // A parse error goes to the active document without comparing file names; a fatal error
        // may lie in another file, which is opened if it exists.
        if (message.Kind == run::TPhpMessageKind::ParseError) {
            if (TEditorFrame *frame = FMain.GetActiveFrame())
                GoToErrorLine(*frame, line, true);
        } else if (message.Kind == run::TPhpMessageKind::FatalError) {
            TEditorFrame *frame = FMain.GetActiveFrame();
            if (frame && frame->IsSameFile(message.File)) {
                GoToErrorLine(*frame, line, true);
            } else if (QFileInfo(message.File).isFile()) {
                // Rows gathered so far enter the list before the document opens; this message's
                // own row follows with the next flush.
                flush();
                if (TEditorFrame *opened = OpenFile(message.File))
                    GoToErrorLine(*opened, line, true);
            }
        }
        rows.push_back({QString::number(message.Line), message.Label, message.Text, message.File, ImageOf(message.Kind)});
    }
    flush();
}

void TDebugRun::lvDebugDblClick()
{
    const QModelIndex current = lvDebug->currentIndex();
    if (!current.isValid())
        return;
    // A copy, since opening the file may change the model's rows under a reference.
    const TMessageRow row = FModel->Row(current.row());
    bool ok = false;
    const int line = row.Caption.toInt(&ok);
    if (!ok)
        return;
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!row.File.isEmpty() && (!frame || !frame->IsSameFile(row.File))) {
        if (!QFileInfo(row.File).isFile())
            return;
        frame = OpenFile(row.File);
    }
    if (!frame)
        return;
    frame->EditorMaster->SelectLine(line - 1);
    frame->EditorMaster->setFocus();
}

TEditorFrame *TDebugRun::OpenFile(const QString &FileName)
{
    // While FOpening is set, a change of tab does not empty the message lists. The former value is
    // put back, so a nested call leaves the flag set for the outer one.
    const bool opening = std::exchange(FOpening, true);
    TEditorFrame *frame = FMain.OpenFile(FileName);
    FOpening = opening;
    return frame;
}

void TDebugRun::debubtClick()
{
    TSyntAnalyzer *lexer = FMain.SyntaxManager1->CurrentLexer();
    if (!lexer)
        return;
    if (lexer->objectName() != QLatin1String("SyntAnal16")) {
        platform::Prompts().MessageDlg(QStringLiteral("You can debug only PHP files currently."), mtWarning, mbOK);
        return;
    }
    DebugExecute(StartedByUser);
}

void TDebugRun::Debug1Click()
{
    DebugExecute(StartedByUser);
}

void TDebugRun::debughelpExecute()
{
    const QString help = platform::ProfileFile(QStringLiteral("PHP/debugger.html"));
    if (QFileInfo(help).isFile())
        platform::Opener().OpenDocument(help);
}

void TDebugRun::RemoveFolder()
{
    // The name is cleared as the folder goes, so a second call finds nothing to remove.
    if (!FFolder.empty())
        platform::RemoveFolderTree(std::exchange(FFolder, std::string()));
}
