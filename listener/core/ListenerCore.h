#pragma once
// The heart of the listener: one object per process that owns the listening socket, the settings
// in force, the listener's status and the list of running debug sessions. It listens on the
// configured address and port, accepts the debugger extension's connections and hands each to a
// session running on its own thread; it stops, restarts and reconfigures on request, removes
// sessions whose thread has ended, keeps its settings in the settings file, and writes every
// message through its log sink.
//
// Threads: every operation but Log runs on the main thread, which alone touches the session
// list. Log may be called from any thread (sessions and the IDE's side log through it).
// Nothing here blocks the main thread for a peer: an accepted connection goes to its session at
// once, and the session reads the first packet on its own thread. Only an accept that expects a
// session id reads that packet first, bounded by the first-packet time-out.
//
// The core touches no widget: the busy cursor is the platform's nesting wait cursor, and the
// window learns what to show through the signals below.

#include "HResult.h"
#include "ListenerSession.h"
#include "ListenerSettings.h"
#include "ListenerSockets.h"
#include "LogFormat.h"
#include "LogSink.h"
#include "UrlLaunch.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace listener {

enum class ListenerStatus : int {
    Running = 0,
    NotInitialised = 1, // after construction
    Stopped = 2,
    Failed = 3,
};

class ListenerCore : public QObject {
    Q_OBJECT
public:
    // The accept wait until the settings are read.
    static constexpr int kInitialAcceptWaitMs = 10000;
    // How soon the tray is refreshed after the regular accept changed something.
    static constexpr int kTrayRefreshSoonMs = 10;
    // The most connections one regular accept takes (more than any backlog holds).
    static constexpr int kMostAcceptsAtOnce = 4096;
    // How long one turn of the regular accept may hold the main thread; starting a session's
    // thread can take milliseconds when many start at once.
    static constexpr int kAcceptTurnMs = 8;

    // `log` receives every message; without one the core makes and owns the default sink (the
    // profile's log file and the system log), else the sink must outlive the core. The settings
    // are read from and written to `settingsFile`.
    explicit ListenerCore(LogSink *log = nullptr, QString settingsFile = QString(), QObject *parent = nullptr);
    ~ListenerCore() override;

    // The one listener of the process, while it exists.
    static ListenerCore *Instance();

    // A new session holding one reference (the list's), or none when it cannot be made.
    virtual ListenerSession *CreateSession() = 0;
    // Releases a session that left the list and logs "<peer> client disconnected".
    virtual void ReleaseSession(ListenerSession *session);
    // Stops listening; with `endSessions` also ends every session, in list order.
    virtual void StopAll(bool endSessions);
    // Listens with `settings` (and takes over `general` when given). Success: status running,
    // "Listener is started", settings written to the file. Failure: status failed, the error kept
    // and logged.
    virtual bool Start(const ListenerSettings &settings, const GeneralSettings *general = nullptr);
    // Takes over new settings, listening anew when the port or the address changed (or when not
    // listening); writes the settings to the file after success.
    virtual bool Reconfigure(const ListenerSettings &settings, const GeneralSettings *general = nullptr);
    // Closes the listening socket: status stopped.
    virtual void Stop();
    // Accepts one connection on `listenSocket` (kNoSocket: the core's own) within `acceptWaitMs`
    // and starts a session on it: `session` when given, else a new one. With `expectedId`, the
    // connection must first present that session id (exactly) within `firstPacketTimeoutMs`,
    // or it is refused (S_FALSE). S_OK: the session runs and is listed, and owns the site proxy
    // and launch record. E_FAIL: nothing accepted, or the session did not start. E_HANDLE: no
    // session could be made. On any failure the connection is closed, a session made here is
    // released, and what the caller passed stays the caller's.
    virtual HRESULT AcceptConnection(Socket listenSocket, int acceptWaitMs, int firstPacketTimeoutMs,
                                     const char *expectedId, std::uint32_t sessionFlags, ListenerSession *session,
                                     SiteProxy *siteProxy, CgiProcess *launch);
    // Debugs one page: listens on the request's port (0: the first free one from 10001 to 10101;
    // the core's own socket when it is the listener's port), launches the page (UrlLaunch.h) and
    // waits, at most the request's accept time-out in all, for the extension to connect with the
    // session id of the launch. The port used is written back into the request. S_OK: a session
    // runs and owns the site proxy and the launch. Otherwise E_FAIL (or the failing step's result)
    // with the reason in `status` (CgiProcess.h), the proxy ended and destroyed, the child ended,
    // and no socket left open. Blocks the main thread for the whole wait.
    virtual HRESULT StartJit(DebugRequest &request, SiteProxy *siteProxy, int *status);
    // Removes the first session (in list order) whose thread has ended; false when none has.
    virtual bool RemoveEndedSession();
    // The status or the sessions changed: emits TrayChanged for the window.
    virtual void UpdateTray();

    // The main window's regular accept: takes every connection already waiting (the first wait
    // being the settings' accept wait) and starts a session for each with the settings' timeout
    // and flags, then removes every session that has ended. True when it accepted or
    // refused a connection or removed a session; then TrayRefreshWanted(10) is emitted too.
    // Connections are taken in turns of at most kAcceptTurnMs: when a turn ends with more
    // possibly waiting, the next turn is posted to the event loop (without a first wait), so a
    // crowd connecting at once is taken within a few event-loop passes and the window stays live.
    bool RegularAccept();

    // Reads the settings file into the core's settings (the accept wait becomes 10 ms).
    void LoadSettings();
    // Writes the core's settings to the settings file; a failure is logged.
    bool SaveSettings();

    // Logs a message at `level` (LogLevel). The format is a checked constant (LogFormat.h); the
    // text is cut to 999 bytes; a null format logs " ".
    template <class... Args>
    void Log(int level, LogFormatFor<Args...> format, const Args &...args) const
    {
        if (!format.Text())
            LogMessage(level, std::string(" "));
        else
            LogMessage(level, FormatStringCut(kLongestLogText, format.Text(), args...));
    }
    // Logs `format` at level 2 with "OSERR (0x%X) '%s'" (code and system text) as its argument.
    // Code 0 takes the thread's last error; when there is none either, nothing is logged.
    virtual void LogOsError(LogFormat<const char *> format, int code);

    Socket ListenSocket() const { return FListenSocket; }
    const ListenerSettings &Settings() const { return FSettings; }
    const GeneralSettings &General() const { return FGeneral; }
    ListenerStatus Status() const { return FStatus; }
    // The error number of the last failed start; 0 otherwise.
    int LastError() const { return FLastError; }
    const std::vector<ListenerSession *> &Sessions() const { return FSessions; }
    const QString &SettingsFile() const { return FSettingsFile; }
    LogSink *Sink() const { return FLog; }

    static constexpr std::size_t kLongestLogText = 999;

signals:
    // The tray and status bar should show the status anew.
    void TrayChanged();
    // The tray should be refreshed in `delayMs`.
    void TrayRefreshWanted(int delayMs);

protected:
    // Hands a formatted message (8-bit, in the conversion code page) to the log sink.
    virtual void LogMessage(int level, std::string text) const;

private:
    struct AcceptOutcome {
        HRESULT Result = E_FAIL;
        bool Accepted = false; // a connection was taken off the listening socket
    };
    AcceptOutcome AcceptOne(Socket listenSocket, int acceptWaitMs, int firstPacketTimeoutMs, const char *expectedId,
                            std::uint32_t sessionFlags, ListenerSession *session, SiteProxy *siteProxy,
                            CgiProcess *launch);
    // One turn of the regular accept, its first accept waiting `firstWaitMs`.
    bool AcceptTurn(int firstWaitMs);
    // Whether the connection presents `expectedId` within the time-out, read before any session runs.
    bool PresentsSessionId(Socket connection, const std::string &peer, int timeoutMs, const char *expectedId);
    void CloseListenSocket();
    // StartJit's listening socket (or the borrowed own one); status and result when none.
    Socket OpenJitSocket(DebugRequest &request, int *status, bool *borrowed);
    // StartJit's wait for the extension; S_OK when a session started.
    HRESULT WaitForExtension(Socket socket, const DebugRequest &request, ListenerSession *session,
                             SiteProxy *siteProxy, CgiProcess *launch, int *status);
    void WarnWhenReachable(const ListenResult &listening);

    std::unique_ptr<LogSink> FOwnLog;
    LogSink *FLog;
    QString FSettingsFile;
    Socket FListenSocket = kNoSocket;
    ListenerSettings FSettings;
    GeneralSettings FGeneral;
    ListenerStatus FStatus = ListenerStatus::NotInitialised;
    int FLastError = 0;
    std::vector<ListenerSession *> FSessions;
    // The regular accept's next turn waits in the event loop.
    bool FAcceptTurnPosted = false;
};

} // namespace listener
