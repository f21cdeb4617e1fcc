/*
 * Runs PHP's lint on a temporary copy of the active document and lists the errors it reports.
 * syntaxcheckExecute drops the state of the check before, writes the copy and starts the console,
 * whose callbacks then feed one reader for each stream and pass the messages to List. The callback
 * that says the program has ended flushes both readers, removes the copy and adds a failure row if
 * nothing explains a non-zero exit code. The readers, FFirstLine and FListed belong to a single
 * check, so they must be reset before the next one starts.
 */
#include "SyntaxCheck.h"

#include "ErrorLine.h"
#include "Guard.h"
#include "MessageList.h"
#include "PhpCommand.h"
#include "PhpProgram.h"

#include "ConsoleIO.h"
#include "EditorFrame.h"
#include "MainImages.h"
#include "OrvishMain.h"

#include "Exception.h"
#include "ProgramFolders.h"
#include "Spawn.h"

#include "vxSyntMemo.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTreeView>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcCheck, "pendrel.run.check")

// The copy's name in the private folder: never "php.ini", whatever the document is called.
constexpr char kCopyName[] = "temporary_file.php";

} // namespace

TSyntaxCheck::TSyntaxCheck(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("SyntaxCheck"));
    FModel = new TMessageListModel({QStringLiteral("Line"), QStringLiteral("Error type"), QStringLiteral("Description")},
                                   Main.files, this);
    lvsyntax = PlaceMessageList(Main, "lvsyntax", FModel, {90, 100, 300});
    connect(lvsyntax, &QAbstractItemView::doubleClicked, this, [this] { app::Guarded("lvsyntaxDblClick", [&] { lvsyntaxDblClick(); }); });
    FMain.checksyntax = MakeConsole();
}

TSyntaxCheck::~TSyntaxCheck()
{
    // Closing down during a check would otherwise leave its private folder on disk.
    RemoveCopy();
}

// Used at start-up and again whenever a running check is replaced, so every console gets the same
// settings and callbacks. The callbacks capture this object, which is also the console's parent.
TConsoleIO *TSyntaxCheck::MakeConsole()
{
    auto *io = new TConsoleIO(this);
    io->setObjectName(QStringLiteral("checksyntax"));
    io->SetTerminateCommand(QStringLiteral("quit"));
    io->SetSplitMode(TConsoleIO::smSplitchar);
    io->SetSplitChar(QChar(10));
    io->SetOnReceiveOutput(TMethod(QStringLiteral("checksyntaxReceiveOutput"),
                                   std::function<TConsoleIO::TReceiveEvent>(
                                       [this](QObject *, const QString &Cmd) { checksyntaxReceiveOutput(Cmd); })));
    io->SetOnReceiveError(TMethod(QStringLiteral("checksyntaxReceiveError"),
                                  std::function<TConsoleIO::TReceiveEvent>(
                                      [this](QObject *, const QString &Cmd) { checksyntaxReceiveError(Cmd); })));
    io->SetOnProcessStatusChange(TMethod(QStringLiteral("checksyntaxStatusChange"),
                                         std::function<TConsoleIO::TProcessStatusChangeEvent>(
                                             [this](QObject *, bool Running) { checksyntaxStatusChange(Running); })));
    return io;
}

void TSyntaxCheck::syntaxcheckExecute()
{
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!frame)
        return;
    // Editor lines count from 0, so -1 stands for no line and takes away the mark of an earlier
    // check.
    SetErrorLine(*frame, -1);
    const QString program = RequirePhpProgram(FMain);
    if (program.isEmpty())
        return;
    ShowMessagePage(FMain, "tsSyntax");
    FModel->Clear();

    // A check still running is of no use any more: it is killed without a word.
    if (FMain.checksyntax->GetIsRunning()) {
        // The main form gets the new console before the old one is deleted, so its pointer does
        // not dangle at any moment.
        TConsoleIO *old = std::exchange(FMain.checksyntax, MakeConsole());
        old->SetStopProcessOnFree(false);
        delete old;
    }
    // These resets follow the deletion above, so nothing of the replaced check is counted for the
    // new one.
    RemoveCopy();
    FOutput.Reset();
    FErrors.Reset();
    FFirstLine.clear();
    FListed = 0;
    FFrame = frame;

    QString copy;
    try {
        FFolder = platform::MakePrivateFolder("pendrel-check-");
        copy = QString::fromStdString(FFolder) + QLatin1Char('/') + QLatin1String(kCopyName);
        QFile file(copy);
        // flush is tested too, because a full disk may show up only when buffered bytes are
        // written out. The file closes at the end of this block, before PHP is started on it.
        if (!file.open(QIODevice::WriteOnly) || file.write(frame->EditorMaster->GetText().toUtf8()) < 0 || !file.flush())
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(copy, file.errorString()));
    } catch (const std::exception &e) {
        // Does nothing when making the folder was itself what failed, since FFolder is then still
        // empty.
        RemoveCopy();
        AddFailure(QString::fromUtf8(e.what()));
        return;
    }
    try {
        FMain.checksyntax->Start(program,
                                 run::PhpCheckArguments(run::ProfilePhpIni(platform::ProgramFolders().Profile), copy),
                                 QString::fromStdString(FFolder), false, run::PhpEnvironment());
        FMain.checksyntax->Stop();
    } catch (const std::exception &e) {
        RemoveCopy();
        AddFailure(QString::fromUtf8(e.what()));
    }
}

void TSyntaxCheck::checksyntaxReceiveOutput(const QString &Cmd)
{
    // Blank lines trim to nothing, so this keeps the first line with text, from whichever stream
    // brings it.
    if (FFirstLine.isEmpty())
        FFirstLine = Cmd.trimmed();
    // The console splits output at line feeds, so the line end is put back for the reader.
    List(FOutput.Feed(Cmd + QLatin1Char('\n')));
}

void TSyntaxCheck::checksyntaxReceiveError(const QString &Cmd)
{
    // Error text is not treated as single lines: the first is cut out here, while the reader gets
    // the piece unchanged.
    if (FFirstLine.isEmpty())
        FFirstLine = Cmd.section(QLatin1Char('\n'), 0, 0).trimmed();
    List(FErrors.Feed(Cmd));
}

void TSyntaxCheck::checksyntaxStatusChange(bool IsRunning)
{
    if (IsRunning)
        return;
    // Both readers must hand over what they still hold before FListed is tested, or a last message
    // could be mistaken for silence.
    List(FOutput.Finish());
    List(FErrors.Finish());
    RemoveCopy();
    const int code = FMain.checksyntax->LastExitCode();
    // Lint that found an error also ends non-zero, but its row is explanation enough. Code 255
    // with no rows and no text gives "The PHP program ended with code 255".
    if (code != 0 && FListed == 0)
        AddFailure(FFirstLine.isEmpty() ? QStringLiteral("The PHP program ended with code %1").arg(code) : FFirstLine);
}

void TSyntaxCheck::List(const std::vector<run::TPhpMessage> &Messages)
{
    std::vector<TMessageRow> rows;
    int line = -1;
    for (const run::TPhpMessage &message : Messages) {
        // Lint reports compile errors ("Cannot redeclare f()") as fatal errors.
        if (message.Kind != run::TPhpMessageKind::ParseError && message.Kind != run::TPhpMessageKind::FatalError)
            continue;
        rows.push_back({QString::number(message.Line), message.Label, message.Text, message.File, mainimages::ErrorMessage});
        line = message.Line - 1;
    }
    if (rows.empty())
        return;
    // Counted before the move, after which the size of rows can no longer be relied on.
    FListed += int(rows.size());
    FModel->Append(std::move(rows));
    // FFrame turns null when the document is closed during the check; its errors are still listed
    // then.
    if (FFrame && line >= 0)
        GoToErrorLine(*FFrame, line, false);
}

void TSyntaxCheck::AddFailure(const QString &Reason)
{
    qCWarning(lcCheck, "%s", qPrintable(Reason));
    // Counting the failure as a row keeps checksyntaxStatusChange from adding a second reason for
    // the same check.
    ++FListed;
    FModel->Append({{QString(), QStringLiteral("Error"), Reason, QString(), mainimages::ErrorMessage}});
}

void TSyntaxCheck::lvsyntaxDblClick()
{
    const QModelIndex current = lvsyntax->currentIndex();
    TEditorFrame *frame = FMain.GetActiveFrame();
    if (!current.isValid() || !frame)
        return;
    bool ok = false;
    const int line = FModel->Row(current.row()).Caption.toInt(&ok);
    // Rows made by AddFailure have an empty line column, which does not convert, so a double click
    // on them does nothing.
    if (!ok)
        return;
    SetErrorLine(*frame, line - 1);
    frame->EditorMaster->setFocus();
}

void TSyntaxCheck::RemoveCopy()
{
    if (FFolder.empty())
        return;
    // FFolder is emptied before the removal, so the several places that end a check may each call
    // this without removing twice.
    platform::RemoveFolderTree(std::exchange(FFolder, std::string()));
}
