#include "HttpClient.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "Wire.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A one-shot HTTP server on the loopback address: keeps the request it got and answers
// with a fixed body.
class LoopbackServer : public QObject
{
public:
    explicit LoopbackServer(const QByteArray &status, const QByteArray &body)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this, status, body] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status, body] {
                request += socket->readAll();
                const int headerEnd = request.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const QByteArray lengthKey = "content-length:";
                int length = 0;
                for (const QByteArray &line : request.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith(lengthKey))
                        length = line.mid(lengthKey.size()).trimmed().toInt();
                if (request.size() < headerEnd + 4 + length)
                    return;
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
    QByteArray request;
};

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void postsBodyAndHeaders();
    void refusedConnectionIsNotAnExchange();
    void brokerWithoutChannelFails();
};

void TestHttpClient::postsBodyAndHeaders()
{
    LoopbackServer server("200 OK", "{\"IsSuccess\":\"true\"}");
    const QByteArray body = "{\"OldPwd\":\"a\",\"NewPwd\":\"b\"}";
    const QString headers = QStringLiteral("Content-Length:%1\r\ncontent-type:application/json\r\n"
                                           "X-Token:abc123\r\n").arg(body.size());
    const QJsonObject reply = HttpClient::HttpRequest(server.url("/api/pwd"), headers, body, QString());
    QCOMPARE(reply.value("state"), QJsonValue(true));
    QCOMPARE(reply.value("message").toString(), QStringLiteral("{\"IsSuccess\":\"true\"}"));
    QVERIFY(server.request.startsWith("POST /api/pwd "));
    QVERIFY(server.request.contains("X-Token: abc123"));
    QVERIFY(server.request.endsWith(body));
    // One length only: Qt's own.
    QCOMPARE(server.request.toLower().count("content-length:"), 1);
}

void TestHttpClient::refusedConnectionIsNotAnExchange()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QJsonObject reply = HttpClient::HttpRequest(QStringLiteral("http://127.0.0.1:%1/x").arg(port),
                                                      QString(), "{}", QString());
    QCOMPARE(reply.value("state"), QJsonValue(false));
    QVERIFY(!HttpClient::strErrors.isEmpty());
}

void TestHttpClient::brokerWithoutChannelFails()
{
    MainControl::setChannel({});
    QVERIFY(!HttpClient::getNetIsConnection());
    MainControl broker;
    const QJsonObject reply = StringUtil::QStringToQJson(
        broker.Post(QLatin1String(wire::request::QueryProductByBarCode.service),
                    QLatin1String(wire::request::QueryProductByBarCode.method), QStringLiteral("{}"),
                    QLatin1String(wire::request::QueryProductByBarCode.route)));
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());
}

QTEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
