#pragma once
// "Run Script" (F9) and its browser twins: the active document shown in a web browser.
//
// Three roads, tried in this order:
//   - a document opened from a project's FTP site: the project's web address and the remote name,
//     with exactly one "/" between them (a project without an address asks for one first);
//   - "Use external HTTP Server": the host, then the file name below the root folder, the root
//     taken off only as the name's leading part and the rest percent-encoded; a file outside the
//     root is refused with the options;
//   - otherwise the built-in server on 127.0.0.1 (port 8080, or 80), running php-cgi. A document
//     with unsaved changes is shown through the copy "123temp.php" written beside it (for an
//     untitled one in the profile's tmp/); the copies are listed and deleted when the program
//     ends, so none is left to be published. The address always names the port listened on; a
//     port changed in the options restarts the server there at the next Run.
// After a road opened an address, a PHP document gets its debug run.
//
// The request handler reads a snapshot (active file, PHP program, root) that is replaced here on
// the GUI thread whenever the active document, its file name or the options change.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>

class TEditorFrame;
class TOrvishMain;

namespace run {
class TRunServer;
}

class TRunScript : public QObject {
    Q_OBJECT
public:
    TRunScript(TOrvishMain &Main, run::TRunServer &Server);
    ~TRunScript() override;

    static constexpr const char *kCopyName = "123temp.php";

    void RunExecute();
    // The same run, every address opened by starting BrowserPath with it as the only argument.
    void RunInBrowser(const QString &BrowserPath);
    void RunIEExecute();
    void RunFFExecute();
    void RunOPExecute();
    void configurebrowsersExecute();

    // The port the options' "cbPort.ItemIndex" stands for: 0 is 8080, others 80 (tests choose
    // free ports here).
    std::function<std::uint16_t(int ItemIndex)> PortFor;

    // Replaces the request handler's snapshot (and edRoot) from the active document and options.
    void UpdateSnapshot();
    // The copies written beside documents so far (deleted at exit).
    const QStringList &Copies() const { return FCopies; }
    void DeleteCopies();

    // The address of a file on the external server, or an empty URL when it is not below Root.
    static QUrl ExternalAddress(const QString &Host, const QString &Root, const QString &FileName);
    // The project's base address joined to the remote name with exactly one "/".
    static QUrl ProjectAddress(const QString &Base, const QString &RemoteFile);

private:
    using TOpen = std::function<void(const QUrl &Address)>;
    void Run(const TOpen &Open);
    bool ProjectRoad(TEditorFrame &Frame, const TOpen &Open);
    bool ExternalRoad(TEditorFrame &Frame, const TOpen &Open);
    bool BuiltInRoad(TEditorFrame &Frame, const TOpen &Open);
    bool WriteCopy(TEditorFrame &Frame, const QString &FileName);
    void RunBrowser(const QString &Path, const char *Missing);
    void ShowOptions(int Page);

    TOrvishMain &FMain;
    run::TRunServer &FServer;
    QStringList FCopies;
};
