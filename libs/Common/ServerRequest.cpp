#include "ServerRequest.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "StandInRoutes.h"

#include <exception>

namespace ServerReply {

Posted postDocument(const QString &service, const QString &method, const QJsonObject &params,
                    const QString &route, bool (*success)(const QJsonObject &))
{
    Posted posted;
    // A broker without its back office answers with a readable failure too; that is no
    // refusal of the document.
    if (!HttpClient::getNetIsConnection()) {
        posted.message = MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络"));
        return posted;
    }
    QString text;
    try {
        text = AppProperty::MainControlObj->Post(service, method, StringUtil::QJsonToQString(params), route);
    } catch (const QString &thrown) {
        posted.message = thrown;
        return posted;
    } catch (const std::exception &thrown) {
        posted.message = QString::fromLocal8Bit(thrown.what());
        return posted;
    } catch (...) {
        posted.message = QStringLiteral("请求异常");
        return posted;
    }
    posted.reach = reachOf(text, HttpClient::getNetIsConnection(), success);
    posted.reply = StringUtil::QStringToQJson(text);
    posted.message = posted.reply.value(QLatin1String(wire::MessageKey)).toString();
    // No answer: the channel may know why (books another program holds, a link that timed out).
    if (posted.reach == Reach::NotReached && posted.message.trimmed().isEmpty())
        posted.message = MainControl::unreachableMessage(QString());
    return posted;
}

QJsonObject postText(const QString &service, const QString &method, const QString &params,
                     const QString &route)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(service, method, params, route));
}

QJsonObject post(const QString &service, const QString &method, const QJsonObject &params,
                 const QString &route)
{
    return postText(service, method, StringUtil::QJsonToQString(params), route);
}

Posted postDocument(const wire::KnownRequest &request, const QJsonObject &params, bool (*success)(const QJsonObject &))
{
    return postDocument(QLatin1String(request.service), QLatin1String(request.method), params,
                        QLatin1String(request.route), success);
}

QJsonObject post(const wire::KnownRequest &request, const QJsonObject &params)
{
    return post(QLatin1String(request.service), QLatin1String(request.method), params, QLatin1String(request.route));
}

QJsonObject postText(const wire::KnownRequest &request, const QString &params)
{
    return postText(QLatin1String(request.service), QLatin1String(request.method), params,
                    QLatin1String(request.route));
}

} // namespace ServerReply

QJsonObject StandIn::post(const Request &request, const QJsonObject &params)
{
    return ServerReply::post(QString::fromLatin1(Service), QString::fromLatin1(request.method), params,
                             QString::fromLatin1(request.route));
}
