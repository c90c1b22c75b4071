#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>

// Direct HTTP requests (outside the broker) and the network check.
class HttpClient
{
public:
    // True when the back office can be reached (the broker's channel decides).
    static bool getNetIsConnection();
    // Synchronous request: body non-empty -> POST, else GET. headers is "Name:value\r\n" lines.
    // Answers {"state": exchange worked (bool), "message": the reply body as text}.
    static QJsonObject HttpRequest(const QString &url, const QString &headers,
                                   const QByteArray &body, const QString &extra);
    static QString strErrors;   // last transport error text

    // An address answered inside the program instead of over the network (the demo's
    // embedded back office takes the password change this way). The handler gets what the
    // request would carry and answers as HttpRequest does; an empty handler removes it.
    using HandOver = std::function<QJsonObject(const QString &headers, const QByteArray &body)>;
    static void setHandOver(const QString &url, HandOver handler);
};
