#pragma once

// A back-office answer garbled on its way back, by kind: the office's own reply text in, the
// garbled text out. Shared by the tests that hand a real window such an answer and by the
// test build of the program (CASHIER_TEST_PAY_GARBLE); never part of the program itself.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace GarbledReply {

// Every kind, as the tests' tables name them.
inline QStringList kinds()
{
    return {QStringLiteral("no IsSuccess"), QStringLiteral("false without Message"),
            QStringLiteral("Data missing"),  QStringLiteral("Data null"),
            QStringLiteral("Data text"),     QStringLiteral("Data {}"),
            QStringLiteral("10,000 rows"),   QStringLiteral("lost")};
}

// The reply garbled by kind; an unknown kind leaves it as it is.
inline QString garble(const QString &kind, const QString &reply)
{
    if (kind == QLatin1String("lost"))
        return QString();
    QJsonObject o = QJsonDocument::fromJson(reply.toUtf8()).object();
    const QJsonValue data = o.value(QStringLiteral("Data"));
    if (kind == QLatin1String("no IsSuccess")) {
        o.remove(QStringLiteral("IsSuccess"));
    } else if (kind == QLatin1String("false without Message")) {
        o.insert(QStringLiteral("IsSuccess"), QStringLiteral("false"));
        o.remove(QStringLiteral("Message"));
    } else if (kind == QLatin1String("Data missing")) {
        o.remove(QStringLiteral("Data"));
    } else if (kind == QLatin1String("Data null")) {
        o.insert(QStringLiteral("Data"), QJsonValue::Null);
    } else if (kind == QLatin1String("Data text")) {
        o.insert(QStringLiteral("Data"), QStringLiteral("abc"));
    } else if (kind == QLatin1String("Data {}")) {
        o.insert(QStringLiteral("Data"), QJsonObject());
    } else if (kind == QLatin1String("10,000 rows")) {
        QJsonArray rows;
        for (int i = 0; i < 10000; ++i)
            rows.append(data);
        o.insert(QStringLiteral("Data"), rows);
    } else {
        return reply;
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace GarbledReply
