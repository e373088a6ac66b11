#pragma once

#include <QObject>

class QSocketNotifier;

namespace kv {

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread, so that the end of
// the desktop session or a `kill` saves pending data like a normal close. The handler only
// writes one byte into a socket pair; the notifier reads it in the event loop.
class TTerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignal(QObject* parent = nullptr);
    ~TTerminationSignal() override;

Q_SIGNALS:
    void Requested();

private:
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace kv
