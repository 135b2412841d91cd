#pragma once

#include <memory>

#include <QObject>

#include "platform/FileDescriptor.h"

class QSocketNotifier;

namespace orvanta {

/**
 * SIGTERM, SIGINT and SIGHUP as events of the event loop. While an object of this class lives,
 * each of those signals is only written into a pipe by its handler (all a signal handler may
 * safely do), and the event loop reads it there and emits received(); the program decides how
 * to end. The earlier handlers come back when the object goes. One object at a time; should the
 * pipe not be made, the signals keep their earlier handling.
 */
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    /** From the event loop, once for each signal that arrived. */
    void received(int signalNumber);

private:
    void readSignals();

    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> arrived_;
    bool installed_ = false;
};

} // namespace orvanta
