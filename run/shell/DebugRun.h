#pragma once
// "Debug": php-cgi runs the active document's file; the parse errors, fatal errors (uncaught
// exceptions included), warnings and notices it reports are listed on the "Messages" page
// (lvDebug), and a parse or fatal error puts the caret on its line.
//
// A debug run may not end by itself (a script waiting for ever), so starting another one while
// it runs asks whether to stop it. Yes kills its process group, and the new run starts when the
// old one has ended, without blocking the window; No leaves it running and starts nothing.

#include "PhpMessages.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QTreeView;
class TConsoleIO;
class TEditorFrame;
class TMessageListModel;
class TOrvishMain;

class TDebugRun : public QObject {
    Q_OBJECT
public:
    // Who started the run (the Marker of DebugExecute).
    enum TMarker { StartedByRun = 0, StartedByUser = 1 };

    // Places lvDebug on its page and makes the main form's dbg.
    explicit TDebugRun(TOrvishMain &Main);
    ~TDebugRun() override;

    TMessageListModel *Model() const { return FModel; }
    QTreeView *lvDebug = nullptr;

    void DebugExecute(int Marker);
    // The toolbar button: PHP documents only. The menu item: any document.
    void debubtClick();
    void Debug1Click();
    void lvDebugDblClick();
    void debughelpExecute();
    // True while the run opens a file of a message (the lists keep their rows then).
    bool OpeningFile() const { return FOpening; }

private:
    struct TPendingRun {
        QString Program;
        QString Script;
    };
    void Start(const TPendingRun &Run);
    void dbgReceiveOutput(const QString &Cmd);
    void dbgReceiveError(const QString &Cmd);
    void dbgStatusChange(bool IsRunning);
    void List(std::vector<run::TPhpMessage> Messages);
    void RemoveFolder();
    TEditorFrame *OpenFile(const QString &FileName);

    TOrvishMain &FMain;
    TMessageListModel *FModel = nullptr;
    run::TPhpMessageReader FOutput;
    run::TPhpMessageReader FErrors;
    std::string FFolder;                 // the private working folder of the running run
    std::optional<TPendingRun> FPending; // starts when the killed run has ended
    bool FOpening = false;
};
