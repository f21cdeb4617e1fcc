#include "RunServer.h"

#include "Clock.h"

#include <ctime>

namespace run {

TRunServer::TRunServer(QObject *Parent) : QObject(Parent)
{
    HTTPServer = new platform::http::THttpServer(this);
    HTTPServer->setObjectName(QStringLiteral("HTTPServer"));
    CGIRunner = new TidCGIRunner(this);
    CGIRunner->setObjectName(QStringLiteral("CGIRunner"));
    CGIRunner->SetServer(HTTPServer);
    CGIRunner->SetTimeOutMsg(QStringLiteral("<html><body><h1><center>Process is terminated.</body></html>\r\n"));
    CGIRunner->SetErrorMsg(QStringLiteral("<html><body><h1><center>Internal Server Error</body></html>\r\n"));
    FSessions.SetOnStart([this](platform::http::THttpSession &Session) { Session.Lock().SetValue("StartTime", StartTime()); });
    FHandler = std::make_unique<TRequestHandler>(FSnapshot, *CGIRunner, FSessions);
    HTTPServer->SetHandler([this](const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response) {
        FHandler->Handle(Request, Response);
    });
    // Files, the session page and refusals are answered on the polling thread; only script runs
    // take the way over the handler pool.
    HTTPServer->SetDirectHandler(
        [this](const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response) {
            return FHandler->HandleDirect(Request, Response);
        });
}

TRunServer::~TRunServer()
{
    Stop();
}

bool TRunServer::Listen(std::uint16_t Port)
{
    if (HTTPServer->Active() && HTTPServer->Port() == Port)
        return false;
    Stop();
    HTTPServer->Start("127.0.0.1", Port);
    // Idle sessions end even when no request comes to notice them.
    FSessions.StartSweeper(60 * 1000);
    return true;
}

std::string TRunServer::StartTime()
{
    // Local time asks the system whether the zone has changed on every reading; a stamp of
    // seconds is made once per second however many sessions start in it.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::lock_guard lock(FStampLock);
    if (FStampSecond != now.tv_sec || FStamp.empty()) {
        FStamp = platform::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
        FStampSecond = now.tv_sec;
    }
    return FStamp;
}

void TRunServer::Stop()
{
    if (HTTPServer && HTTPServer->Active())
        HTTPServer->Stop();
    FSessions.StopSweeper();
    FSessions.Clear();
}

} // namespace run
