#pragma once
// SIGTERM and SIGINT end the listener as its own Exit does: the handler only writes to a pipe,
// and the GUI thread, woken through a socket notifier, emits QuitRequested.

#include <QObject>

class QSocketNotifier;

namespace listener {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void QuitRequested(int signal);

private:
    QSocketNotifier *FNotifier = nullptr;
};

} // namespace listener
