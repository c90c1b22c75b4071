// Puts a round-trip time, loss or a stall between tills and a back-office server on
// loopback, for benchmarks and trials by hand:
//
//   link_delay --to 127.0.0.1:8443 --listen 9443 --rtt 50 [--loss 0.01] [--stalled] [--control 9444]
//
// then point the till's [BackOffice] Url at https://127.0.0.1:9443 (or http:// for a server on
// plain HTTP). Listens on 127.0.0.1 only. While it runs:
//
//   kill -USR1 PID                    stall: nothing passes either way, the connections stay
//   kill -USR2 PID                    flow again: what was held goes through
//   echo stall | nc -q1 127.0.0.1 9444    the same by the control port; also "flow",
//                                          "rtt MS", "loss SHARE", "state"
#include "LinkDelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = char(number);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"to", "the server, HOST:PORT (a loopback host)", "address"});
    parser.addOption({"listen", "the port to listen on at 127.0.0.1 (0: any)", "port", "0"});
    parser.addOption({"rtt", "round-trip time added, in ms", "ms", "0"});
    parser.addOption({"loss", "share of chunks dropped per direction, 0..1 (each costs a retransmission)", "share", "0"});
    parser.addOption({"stalled", "start stalled: nothing passes until told to flow"});
    parser.addOption({"control", "a control port at 127.0.0.1 taking stall, flow, rtt MS, loss SHARE, state", "port"});
    parser.process(app);
    const QStringList to = parser.value("to").split(QLatin1Char(':'));
    LinkDelay::Settings settings;
    if (to.size() != 2 || !QHostAddress(to.at(0)).isLoopback()) {
        std::fprintf(stderr, "--to must name a loopback HOST:PORT\n");
        return 2;
    }
    settings.target = QHostAddress(to.at(0));
    settings.targetPort = quint16(to.at(1).toUInt());
    settings.rttMsecs = parser.value("rtt").toInt();
    settings.loss = qBound(0.0, parser.value("loss").toDouble(), 1.0);
    settings.stalled = parser.isSet("stalled");
    LinkDelay relay(settings);
    const quint16 port = relay.listen(quint16(parser.value("listen").toUInt()));
    if (!port) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    if (parser.isSet("control")) {
        const quint16 control = relay.listenForControl(quint16(parser.value("control").toUInt()));
        if (!control) {
            std::fprintf(stderr, "cannot listen for control\n");
            return 1;
        }
        std::printf("control on 127.0.0.1:%u\n", control);
    }
    // SIGUSR1 stalls, SIGUSR2 lets it flow: handled on the relay's own thread.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &relay, [&relay] {
            char byte = 0;
            if (::read(signalPipe[0], &byte, 1) != 1)
                return;
            relay.setStalled(byte == SIGUSR1);
            std::printf("%s\n", qPrintable(relay.state()));
            std::fflush(stdout);
        });
        std::signal(SIGUSR1, onSignal);
        std::signal(SIGUSR2, onSignal);
    }
    std::printf("relaying 127.0.0.1:%u -> %s, %s\n", port, qPrintable(parser.value("to")), qPrintable(relay.state()));
    std::fflush(stdout);
    return app.exec();
}
