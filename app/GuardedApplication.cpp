/*
 * Wraps the delivery of each event in a catch for all exceptions, counts the failures and logs
 * each distinct one. The application object passes its inherited notify to the backstop as a
 * function, so the backstop can be run without an application.
 */
#include "GuardedApplication.h"

#include "Exception.h"
#include "Guard.h"

#include <QEvent>
#include <QObject>

#include <exception>

namespace app {

bool TEventBackstop::Run(const QObject *Receiver, int Type, const std::function<bool()> &Dispatch)
{
    try {
        return Dispatch();
    } catch (const Exception &error) {
        Report(Receiver, Type, error.Message());
    } catch (const std::exception &error) {
        Report(Receiver, Type, QString::fromUtf8(error.what()));
    } catch (...) {
        Report(Receiver, Type, QStringLiteral("unknown failure"));
    }
    return false;
}

void TEventBackstop::Report(const QObject *Receiver, int Type, const QString &What)
{
    ++FFailures;
    // A handler that fails on every repaint or timer tick would fill the log: each text once.
    const QString line = QStringLiteral("%1 (event %2): %3")
                             .arg(Receiver ? QLatin1String(Receiver->metaObject()->className()) : QLatin1String("?"))
                             .arg(Type)
                             .arg(What);
    // Class, event type and message together form the key: the same message from two widget
    // classes is logged twice, while a repeat only raises the count above.
    if (FLogged.contains(line))
        return;
    FLogged.insert(line);
    Log(line);
}

TGuardedApplication::TGuardedApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event)
{
    // A null event is reported as type 0.
    return FBackstop.Run(Receiver, Event ? int(Event->type()) : 0,
                         [&] { return QApplication::notify(Receiver, Event); });
}

} // namespace app
