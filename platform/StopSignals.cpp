#include "platform/StopSignals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace orvanta {

namespace {

constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};

// Read by the signal handler, so a plain value set before the handlers are installed.
volatile std::sig_atomic_t signalPipe = -1;

std::array<struct sigaction, kStopSignals.size()> earlierHandlers{};

extern "C" void noteSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds enough to end the program; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    readEnd_ = FileDescriptor(ends[0]);
    writeEnd_ = FileDescriptor(ends[1]);
    arrived_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(arrived_.get(), &QSocketNotifier::activated, this, &StopSignals::readSignals);

    signalPipe = writeEnd_.get();
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal interrupts go on; nothing else in the program has to know of it.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &earlierHandlers[i]);
    installed_ = true;
}

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &earlierHandlers[i], nullptr);
    signalPipe = -1;
}

void StopSignals::readSignals()
{
    unsigned char numbers[64];
    for (;;) {
        const ssize_t got = ::read(readEnd_.get(), numbers, sizeof numbers);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            emit received(numbers[i]);
    }
}

} // namespace orvanta
