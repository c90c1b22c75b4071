#include "WireEnvelope.h"

#include "WireDocuments.h"
#include "WireRequests.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
bool isText(const QJsonValue &v, const char *text)
{
    return v.isString() && v.toString() == QLatin1String(text);
}
} // namespace

namespace ServerReply {

bool isSuccess(const QJsonObject &reply)
{
    return isText(reply.value(QLatin1String(wire::SuccessKey)), "true");
}

bool isBoolSuccess(const QJsonObject &reply)
{
    const QJsonValue v = reply.value(QLatin1String(wire::SuccessKey));
    return v.isBool() && v.toBool();
}

bool isTextOrBoolSuccess(const QJsonObject &reply)
{
    return isSuccess(reply) || isBoolSuccess(reply);
}

bool isNotFalse(const QJsonObject &reply)
{
    return !isText(reply.value(QLatin1String(wire::SuccessKey)), "false");
}

bool saysFalse(const QJsonObject &reply)
{
    const QJsonValue flag = reply.value(QLatin1String(wire::SuccessKey));
    return isText(flag, "false") || (flag.isBool() && !flag.toBool());
}

Reach reachOf(const QString &replyText, bool reachable, bool (*success)(const QJsonObject &))
{
    if (!reachable)
        return Reach::NotReached;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(replyText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Reach::NotReached;
    const QJsonObject reply = doc.object();
    if (success(reply))
        return Reach::Reached;
    const QJsonValue message = reply.value(QLatin1String(wire::MessageKey));
    if (saysFalse(reply) && message.isString() && !message.toString().trimmed().isEmpty())
        return Reach::Refused;
    return Reach::NotReached;
}

} // namespace ServerReply

namespace wire {

QJsonObject objectOf(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject();
    return doc.object();
}

QString textOf(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject envelope(bool success, bool booleanSuccess, const QJsonValue &data, const QString &message)
{
    QJsonObject reply;
    if (booleanSuccess)
        reply.insert(QLatin1String(SuccessKey), success);
    else
        reply.insert(QLatin1String(SuccessKey), success ? QStringLiteral("true") : QStringLiteral("false"));
    if (!data.isUndefined())
        reply.insert(QLatin1String(DataKey), data);
    reply.insert(QLatin1String(MessageKey), message);
    return reply;
}

QJsonObject failure(const QString &message)
{
    return envelope(false, false, QJsonValue::Undefined, message);
}

QString failureText(const QString &message)
{
    return textOf(failure(message));
}

const char *outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Unchanged: return "unchanged";
    case Outcome::Refused:
    case Outcome::NotReached: return "failed";
    }
    return "failed";
}

Outcome outcomeOf(const QString &method, const QJsonObject &reply)
{
    return outcomeOf(method, ServerReply::isTextOrBoolSuccess(reply), reply.value(QLatin1String(DataKey)),
                     reply.value(QLatin1String(MessageKey)).toString());
}

Outcome outcomeOf(const QString &method, bool success, const QJsonValue &data, const QString &message)
{
    if (success) {
        const QJsonValue counts = data.toObject().value(QStringLiteral("Counts"));
        if (method == QLatin1String(request::DownloadCatalogue.method) && counts.isObject() && counts.toObject().isEmpty())
            return Outcome::Unchanged;
        return Outcome::Ok;
    }
    if (method == QLatin1String(StandIn::CheckUpdate.method) && message == QLatin1String("0"))
        return Outcome::Unchanged;
    return Outcome::Refused;
}

QString tokenOf(const QJsonObject &loginReply)
{
    if (!ServerReply::isTextOrBoolSuccess(loginReply))
        return QString();
    return loginReply.value(QLatin1String(DataKey)).toObject().value(QLatin1String(TokenKey)).toString();
}

} // namespace wire
