#pragma once
// The daily check for a newer version: one asynchronous HTTP GET of "/wqd/check.php" at the
// update service, on the GUI thread, so the window never waits for it. A check runs when it is
// enabled in the settings file and none succeeded today; success records the day ("lastchk")
// in the file and waits a day, failure logs one line per reason and tries again in 10 minutes.
// Without a service address (the default build) nothing is ever asked.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace listener {

class ListenerCore;

inline constexpr char kUpdateCheckPath[] = "/wqd/check.php";
inline constexpr char kUpdateAgent[] = "WQD php debugger ver 2.15.5";
inline constexpr int kUpdateRetryMs = 600000;
inline constexpr int kUpdateNextDayMs = 86400000;
inline constexpr int kUpdateTimeoutMs = 30000;
inline constexpr qsizetype kLongestUpdateAnswer = 16383;

// The service address (scheme, host, optional port) of this build; the environment variable
// HARWICK_UPDATE_SERVICE takes its place when set.
QString UpdateServiceAddress();

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(ListenerCore &core, QString serviceAddress, QObject *parent = nullptr);
    ~UpdateCheck() override;

    // Starts a check when one is due and none runs; `Timer` is set to the next try.
    void Start();
    bool Running() const { return FReply != nullptr; }
    // The news of a newer version; empty while none is known.
    const QString &UpdateText() const { return FUpdateText; }

    // When the next check is due (the window's timer 30).
    QTimer &Timer() { return FTimer; }
    void SetTimeoutMs(int ms) { FTimeoutMs = ms; }

signals:
    void NewVersionFound(const QString &text);
    // A check ended, successfully or not.
    void Finished(bool succeeded);

private:
    void OnReadyRead();
    void Complete(bool succeeded, const QString &reason);

    ListenerCore &FCore;
    QString FService;
    QNetworkAccessManager *FNetwork;
    QPointer<QNetworkReply> FReply;
    QByteArray FAnswer;
    QTimer FTimer;
    QTimer FDeadline;
    int FTimeoutMs = kUpdateTimeoutMs;
    QString FUpdateText;
    QSet<QString> FReported; // failure reasons logged since the last success
};

} // namespace listener
