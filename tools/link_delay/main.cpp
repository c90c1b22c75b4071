// Puts a round-trip time (and optionally loss) between tills and a back-office server on
// loopback, for benchmarks and trials by hand:
//
//   link_delay --to 127.0.0.1:8443 --listen 9443 --rtt 50 [--loss 0.01]
//
// then point the till's [BackOffice] Url at http://127.0.0.1:9443. Listens on 127.0.0.1 only.
#include "LinkDelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"to", "the server, HOST:PORT (a loopback host)", "address"});
    parser.addOption({"listen", "the port to listen on at 127.0.0.1 (0: any)", "port", "0"});
    parser.addOption({"rtt", "round-trip time added, in ms", "ms", "0"});
    parser.addOption({"loss", "share of chunks lost per direction, 0..1", "share", "0"});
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
    LinkDelay relay(settings);
    const quint16 port = relay.listen(quint16(parser.value("listen").toUInt()));
    if (!port) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("relaying 127.0.0.1:%u -> %s, rtt %d ms, loss %.3f\n", port, qPrintable(parser.value("to")),
                settings.rttMsecs, settings.loss);
    std::fflush(stdout);
    return app.exec();
}
