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
    // Calls the worker queued to this object die with it; the worker itself must end first.
    Cancel();
    if (FWorker.joinable())
        FWorker.join();
}

void TBigFileLoader::Start()
{
    FWorker = std::thread([this] { Run(); });
}

void TBigFileLoader::Cancel()
{
    FCancelled.store(true);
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
            if (FCancelled.load())
                return;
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
    if (FCancelled.load())
        return;
    TSyntMemoStrings::TDecoded decoded;
    if (error.isEmpty()) {
        decoded = TSyntMemoStrings::DecodeBytes(bytes, FCharset);
        bytes = QByteArray();
        if (FCancelled.load())
            return;
        // The line index is a walk over the whole text: made here, the GUI thread only takes it.
        TSyntMemoStrings::IndexDecoded(decoded);
        if (PrepareOnWorker && !FCancelled.load())
            PrepareOnWorker(decoded);
    }
    QMetaObject::invokeMethod(
        this,
        [this, decoded = std::move(decoded), error]() mutable {
            if (FCancelled.load())
                return;
            Result = std::move(decoded);
            Error = error;
            emit Finished();
        },
        Qt::QueuedConnection);
}

std::optional<TSyntMemoStrings::TDecoded> LoadBigFile(
    const QString &FileName, int Charset, QObject *Owner,
    const std::function<void(qint64 Read, qint64 Total)> &ShowProgress,
    std::function<void(const TSyntMemoStrings::TDecoded &)> PrepareOnWorker)
{
    // A child of Owner: closing the document deletes the loader, which stops the worker, and the
    // nested loop ends on the loader's destruction instead of waiting for a result.
    QPointer<TBigFileLoader> loader = new TBigFileLoader(FileName, Charset, Owner);
    loader->PrepareOnWorker = std::move(PrepareOnWorker);
    QEventLoop loop;
    // The handler is copied: Owner may be destroyed from inside it (a close clicked while the
    // progress paints), taking the caller's function object with it.
    QObject::connect(loader, &TBigFileLoader::Progress, loader, [ShowProgress](qint64 Read, qint64 Total) {
        if (ShowProgress)
            ShowProgress(Read, Total);
    });
    QObject::connect(loader, &TBigFileLoader::Finished, &loop, &QEventLoop::quit);
    QObject::connect(loader, &QObject::destroyed, &loop, &QEventLoop::quit);
    loader->Start();
    loop.exec();
    if (!loader)
        return std::nullopt;
    const QString error = loader->Error;
    TSyntMemoStrings::TDecoded result = std::move(loader->Result);
    delete loader;
    if (!error.isEmpty())
        throw EFileError(error);
    return result;
}
