#pragma once
// TidCGIRunner: runs one CGI program (php-cgi) for one request of the built-in HTTP server and
// turns its output into the response.
//
// Execute runs on the server's connection threads, several at once on one runner; everything of a
// run is local to the call, the component keeps only its settings. A run:
//   - refuses a script path outside the document root (403, nothing started);
//   - starts the program without a shell, in a private empty folder, in its own process group,
//     with exactly the CGI environment and no other descriptor of the editor;
//   - writes the raw request body (followed by "&" and the query when both exist; the query
//     alone without a body) to the program's input and closes it;
//   - reads its output and error output while writing, all under the one deadline TimeOut;
//     error output goes to the log, never into the response;
//   - keeps the output in memory up to OutputMemoryLimit and spools the rest to a private
//     temporary file that the response is served from;
//   - at the deadline kills the whole process group and answers TimeOutMsg with 500; a program
//     ended by a signal answers ErrorMsg with 500.

#include "Components.h"
#include "HttpMessages.h"
#include "Methods.h"

#include <QString>
#include <cstdint>

namespace platform::http {
class THttpServer;
}

class TidCGIRunner : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(QString TimeOutMsg READ TimeOutMsg WRITE SetTimeOutMsg)
    Q_PROPERTY(QString ErrorMsg READ ErrorMsg WRITE SetErrorMsg)
    Q_PROPERTY(QString ServerAdmin READ ServerAdmin WRITE SetServerAdmin)
    Q_PROPERTY(bool PHPSupport READ PHPSupport WRITE SetPHPSupport)
    Q_PROPERTY(QString PHPIniPath READ PHPIniPath WRITE SetPHPIniPath)
    Q_PROPERTY(TMethod BeforeExecute READ BeforeExecute WRITE SetBeforeExecute)
    Q_PROPERTY(TMethod AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_CLASSINFO("default:TimeOut", "5000")
    Q_CLASSINFO("default:TimeOutMsg", "'<html><body><h1><center>Process was terminated.</body></html>'")
    Q_CLASSINFO("default:ErrorMsg", "'<html><body><h1><center>Internal Server Error</body></html>'")
    Q_CLASSINFO("default:ServerAdmin", "'webmaster@localhost'")
    Q_CLASSINFO("default:PHPSupport", "True")
    Q_CLASSINFO("default:PHPIniPath", "''")
public:
    // Signature of BeforeExecute and AfterExecute; raised on the connection's thread.
    using TNotifyProc = void(QObject *Sender);

    explicit TidCGIRunner(QObject *AOwner = nullptr);
    ~TidCGIRunner() override;

    // Runs AProgram for the request and fills the response (status, content type, header lines,
    // body). ADocumentRoot is the folder the request path lies in; APathInfo, when not empty, is
    // PATH_INFO instead of the request path. Returns the body's length.
    virtual int64_t Execute(const QString &AProgram, const platform::http::THttpRequest &ARequestInfo,
                            platform::http::THttpResponse &AResponseInfo, const QString &ADocumentRoot,
                            const QString &APathInfo);

    platform::http::THttpServer *Server() const { return FServer; }
    // The server whose software name goes into SERVER_SOFTWARE; forgotten when it is freed.
    void SetServer(platform::http::THttpServer *Value);

    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value) { FTimeOut = Value; }
    QString TimeOutMsg() const { return FTimeOutMsg; }
    void SetTimeOutMsg(const QString &Value) { FTimeOutMsg = Value; }
    QString ErrorMsg() const { return FErrorMsg; }
    void SetErrorMsg(const QString &Value) { FErrorMsg = Value; }
    QString ServerAdmin() const { return FServerAdmin; }
    void SetServerAdmin(const QString &Value) { FServerAdmin = Value; }
    bool PHPSupport() const { return FPHPSupport; }
    void SetPHPSupport(bool Value) { FPHPSupport = Value; }
    QString PHPIniPath() const { return FPHPIniPath; }
    void SetPHPIniPath(const QString &Value) { FPHPIniPath = Value; }
    TMethod BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(const TMethod &Value) { FBeforeExecute = Value; }
    TMethod AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(const TMethod &Value) { FAfterExecute = Value; }

    // Output beyond this many bytes goes to a temporary file; 64 MB unless changed.
    uint64_t OutputMemoryLimit() const { return FOutputMemoryLimit; }
    void SetOutputMemoryLimit(uint64_t Value) { FOutputMemoryLimit = Value; }

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;

private:
    platform::http::THttpServer *FServer = nullptr;
    int FTimeOut = 5000;
    QString FTimeOutMsg;
    QString FErrorMsg;
    QString FServerAdmin;
    bool FPHPSupport = true;
    QString FPHPIniPath;
    TMethod FBeforeExecute;
    TMethod FAfterExecute;
    uint64_t FOutputMemoryLimit = 64ull * 1024 * 1024;
};
