#pragma once
// The program's application object. Every event reaches its handler through notify; an exception
// that a handler let escape stops there instead of crossing Qt's event loop, which would end the
// program. The handlers keep their own guards (Guard.h); this is the backstop behind them: the
// failure is logged the first time its text is seen, the event counts as not handled, and the
// program goes on.

#include <QApplication>
#include <QSet>
#include <QString>

#include <functional>

class QObject;

namespace app {

class TEventBackstop {
public:
    // Runs Dispatch, the delivery of an event of Type to Receiver, and answers what it answered;
    // false after a failure.
    bool Run(const QObject *Receiver, int Type, const std::function<bool()> &Dispatch);
    // Failures caught so far, each counted, logged or not.
    int Failures() const { return FFailures; }

private:
    void Report(const QObject *Receiver, int Type, const QString &What);

    QSet<QString> FLogged;
    int FFailures = 0;
};

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &Argc, char **Argv);

    bool notify(QObject *Receiver, QEvent *Event) override;

private:
    TEventBackstop FBackstop;
};

} // namespace app
