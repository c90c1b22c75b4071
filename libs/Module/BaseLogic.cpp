#include "BaseLogic.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "StandInRoutes.h"
#include "StringUtil.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <exception>

BaseLogic::BaseLogic(QObject *parent) : QObject(parent) {}

void BaseLogic::later(std::function<QJsonObject()> work, std::function<void(const QJsonObject &)> deliver)
{
    // Queued with this object as context: a request made just before the object is
    // deleted is dropped with it instead of answering into a dead receiver.
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work), deliver = std::move(deliver)] {
            QPointer<BaseLogic> alive(this);
            QJsonObject answer;
            try {
                answer = work();
            } catch (const std::exception &e) {
                qCritical() << metaObject()->className() << "request failed:" << e.what();
                answer = failure(QStringLiteral("请求处理异常"));
            } catch (...) {
                qCritical() << metaObject()->className() << "request failed";
                answer = failure(QStringLiteral("请求处理异常"));
            }
            if (alive)
                deliver(answer);
        },
        Qt::QueuedConnection);
}

QJsonObject BaseLogic::failure(const QString &message)
{
    return QJsonObject{{QStringLiteral("IsSuccess"), false}, {QStringLiteral("Message"), message}};
}

QString BaseLogic::offlineMessage()
{
    return QStringLiteral("网络连接失败，请检查网络");
}

QJsonObject BaseLogic::postRaw(const StandIn::Request &request, const QJsonObject &params, bool *isObject)
{
    const QString text = AppProperty::MainControlObj->Post(
        QString::fromLatin1(StandIn::Service), QString::fromLatin1(request.method),
        StringUtil::QJsonToQString(params), QString::fromLatin1(request.route));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    *isObject = error.error == QJsonParseError::NoError && doc.isObject();
    if (!*isObject) {
        qCritical() << "reply of" << request.route << "is not a JSON object";
        return QJsonObject();
    }
    return doc.object();
}

QJsonObject BaseLogic::converted(const QJsonObject &reply)
{
    QJsonObject answer = reply;
    answer.insert(QStringLiteral("IsSuccess"), ServerReply::isTextOrBoolSuccess(reply));
    answer.insert(QStringLiteral("Message"), reply.value(QStringLiteral("Message")).toString());
    return answer;
}

QJsonObject BaseLogic::send(const StandIn::Request &request, const QJsonObject &params)
{
    if (!HttpClient::getNetIsConnection())
        return failure(offlineMessage());
    bool isObject = false;
    const QJsonObject reply = postRaw(request, params, &isObject);
    if (!isObject)
        return failure(QStringLiteral("服务器返回数据异常"));
    return converted(reply);
}
