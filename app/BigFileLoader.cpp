#include "BigFileLoader.h"

#include "Exception.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>

TBigFileLoader::TBigFileLoader(QString FileName, int Charset, QObject *Parent)
    : QObject(Parent), FFileName(std::move(FileName)), FCharset(Charset)
{
}

TBigFileLoader::~TBigFileLoader()
{
    if (FWorker.joinable())
        FWorker.join();
}

void TBigFileLoader::Start()
{
    FWorker = std::thread([this] { Run(); });
}

void TBigFileLoader::Run()
{
    // Runs on the worker: touches nothing of the GUI, reports through queued calls.
    QFile file(FFileName);
    QByteArray bytes;
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open file \"%1\". %2").arg(FFileName, file.errorString());
    } else {
        const qint64 total = file.size();
        bytes.reserve(qsizetype(total));
        constexpr qint64 chunk = 1024 * 1024;
        while (!file.atEnd()) {
            const QByteArray part = file.read(chunk);
            if (part.isEmpty() && file.error() != QFileDevice::NoError) {
                error = QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, file.errorString());
                break;
            }
            bytes.append(part);
            const qint64 read = bytes.size();
            QMetaObject::invokeMethod(this, [this, read, total] { emit Progress(read, total); }, Qt::QueuedConnection);
        }
    }
    TSyntMemoStrings::TDecoded decoded;
    if (error.isEmpty())
        decoded = TSyntMemoStrings::DecodeBytes(bytes, FCharset);
    QMetaObject::invokeMethod(
        this,
        [this, decoded = std::move(decoded), error]() mutable {
            Result = std::move(decoded);
            Error = error;
            emit Finished();
        },
        Qt::QueuedConnection);
}

TSyntMemoStrings::TDecoded LoadBigFile(const QString &FileName, int Charset,
                                       const std::function<void(qint64 Read, qint64 Total)> &ShowProgress)
{
    TBigFileLoader loader(FileName, Charset);
    QEventLoop loop;
    QObject::connect(&loader, &TBigFileLoader::Progress, &loader, [&](qint64 Read, qint64 Total) {
        if (ShowProgress)
            ShowProgress(Read, Total);
    });
    QObject::connect(&loader, &TBigFileLoader::Finished, &loop, &QEventLoop::quit);
    loader.Start();
    loop.exec();
    if (!loader.Error.isEmpty())
        throw EFileError(loader.Error);
    return std::move(loader.Result);
}
