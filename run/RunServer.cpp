#include "RunServer.h"

#include "Clock.h"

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
    FSessions.SetOnStart([](platform::http::THttpSession &Session) {
        Session.Lock().SetValue("StartTime", platform::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
    });
    FHandler = std::make_unique<TRequestHandler>(FSnapshot, *CGIRunner, FSessions);
    HTTPServer->SetHandler([this](const platform::http::THttpRequest &Request, platform::http::THttpResponse &Response) {
        FHandler->Handle(Request, Response);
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

void TRunServer::Stop()
{
    if (HTTPServer && HTTPServer->Active())
        HTTPServer->Stop();
    FSessions.StopSweeper();
    FSessions.Clear();
}

} // namespace run
