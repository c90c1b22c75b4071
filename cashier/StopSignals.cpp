#include "StopSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace StopSignals {

namespace {

// The handler only writes the signal's number here; the main thread reads it and ends the
// program from its event loop, where ending is safe.
int wakePair[2] = {-1, -1};
std::function<void()> booksCloser;

void onStopSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    ssize_t written = ::write(wakePair[0], &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

void install(std::function<void()> closeBooks)
{
    booksCloser = std::move(closeBooks);
    if (wakePair[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakePair) != 0) {
        qWarning() << "the stop signals cannot be taken; a SIGTERM ends the till without closing its books";
        return;
    }
    ::fcntl(wakePair[0], F_SETFL, ::fcntl(wakePair[0], F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(wakePair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(wakePair[1], &byte, 1) != 1)
            return;
        // A question on screen has an event loop of its own: ending it would answer it as if
        // cancelled and let its window go on acting on that answer. Then the books are closed
        // here and the till ends at once, as the signal would have ended it.
        if (QThread::currentThread()->loopLevel() > 1) {
            qWarning() << "ending on signal" << int(byte) << "with a question open; the books are closed first";
            if (booksCloser)
                booksCloser();
            std::_Exit(0);
        }
        qWarning() << "ending on signal" << int(byte) << "; the books are closed first";
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace StopSignals
