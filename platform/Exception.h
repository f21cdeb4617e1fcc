#pragma once
// The one base of every error this program raises. Handlers that expect a failure catch it
// and show a fixed text; the message is for logs and for the handlers that show it as is.

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// A file could not be read or written; the message names the file and the system's reason.
class EFileError : public Exception {
public:
    using Exception::Exception;
};
