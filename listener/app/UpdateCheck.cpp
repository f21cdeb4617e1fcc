/*
 * Asks the update service for news at most once per day of success and reports through the log and
 * two signals. FTimer leads to Start, which sends the request; OnReadyRead collects the answer in
 * FAnswer, and Complete ends the attempt, whether by answer, error or deadline, and sets the timer
 * again. FReply is non-null exactly while a request is running, and the methods test it before
 * acting. The settings file holds the day of the last success.
 */
#include "UpdateCheck.h"

#include "ListenerCore.h"
#include "SettingsFile.h"
#include "UpdateAnswer.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace listener {

QString UpdateServiceAddress()
{
    const QByteArray fromEnvironment = qgetenv("HARWICK_UPDATE_SERVICE");
    // A non-empty environment variable takes precedence over the address built in.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    return QStringLiteral(HARWICK_UPDATE_SERVICE);
}

UpdateCheck::UpdateCheck(ListenerCore &core, QString serviceAddress, QObject *parent)
    : QObject(parent), FCore(core), FService(std::move(serviceAddress)), FNetwork(new QNetworkAccessManager(this))
{
    FNetwork->setCookieJar(nullptr);
    FNetwork->setCache(nullptr);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &UpdateCheck::Start);
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Complete(false, QStringLiteral("no answer in time")); });
}

UpdateCheck::~UpdateCheck()
{
    if (FReply) {
        // Disconnected first, because abort emits finished and would call back into an object
        // being destroyed.
        FReply->disconnect(this);
        FReply->abort();
    }
}

void UpdateCheck::Start()
{
    if (FReply)
        return;
    if (FService.isEmpty())
        return; // a build without an update service never asks
    // Armed before the checks below, so a disabled or already done check is looked at again later.
    // Since the settings are read each time, switching checks back on needs no restart.
    FTimer.start(kUpdateRetryMs);
    ListenerSettings settings;
    GeneralSettings general;
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, true);
    if (general.DisableCheckUpdates)
        return;
    if (DayNumber(QDate::currentDate()) == general.LastCheck)
        return;

    QNetworkRequest request(QUrl(FService + QLatin1String(kUpdateCheckPath)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kUpdateAgent));
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    FAnswer.clear();
    FReply = FNetwork->get(request);
    // Bounded: the answer is read as it comes and the socket stops being read once it is full.
    FReply->setReadBufferSize(kLongestUpdateAnswer + 1);
    connect(FReply, &QNetworkReply::readyRead, this, &UpdateCheck::OnReadyRead);
    connect(FReply, &QNetworkReply::finished, this, [this] {
        if (!FReply)
            return;
        OnReadyRead();
        if (FReply && FReply->error() != QNetworkReply::NoError)
            Complete(false, FReply->errorString());
        else
            Complete(true, QString());
    });
    FDeadline.start(FTimeoutMs);
}

void UpdateCheck::OnReadyRead()
{
    if (!FReply)
        return;
    // Reads as 0 while no status is known, which lets the data through.
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return; // the error is reported when the reply finishes
    // Asks only for the room left, so FAnswer cannot outgrow the limit; once full, the rest is
    // abandoned and what was read is parsed.
    FAnswer += FReply->read(kLongestUpdateAnswer - FAnswer.size());
    if (FAnswer.size() >= kLongestUpdateAnswer)
        Complete(true, QString());
}

void UpdateCheck::Complete(bool succeeded, const QString &reason)
{
    FDeadline.stop();
    if (QNetworkReply *reply = FReply) {
        // Cleared before abort, so that a slot reached from there finds no running request.
        // deleteLater is needed because this may run inside one of the reply's own signals.
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (!succeeded) {
        // Each reason is logged once, however often the retries fail with it; a success empties
        // the set, so it can be logged again.
        if (!FReported.contains(reason)) {
            FReported.insert(reason);
            FCore.Log(kLogInfo, "Checking for updates failed: %s.",
                      reason.toLocal8Bit().constData());
        }
        FTimer.start(kUpdateRetryMs);
        emit Finished(false);
        return;
    }
    FReported.clear();
    const QString text = ParseUpdateAnswer(FAnswer);
    if (!text.isEmpty()) {
        FUpdateText = text;
        FCore.Log(kLogInfo, "%s", text.toLocal8Bit().constData());
        emit NewVersionFound(text);
    }
    ListenerSettings settings;
    GeneralSettings general;
    // Loaded afresh, since Setup may have saved other values while the answer was awaited; only
    // LastCheck is changed.
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, true);
    // Recorded on success alone, with or without news, so a failed check is tried again the same
    // day.
    general.LastCheck = DayNumber(QDate::currentDate());
    LoadSaveSettingsIn(FCore.SettingsFile(), settings, general, false);
    FTimer.start(kUpdateNextDayMs);
    emit Finished(true);
}

} // namespace listener
