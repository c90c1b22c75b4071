#include "ScriptedBackOffice.h"

#include "BoCatalogue.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "Wire.h"

#include <QJsonValue>

QJsonObject ScriptedBackOffice::Request::paramsObject() const
{
    return StringUtil::QStringToQJson(params);
}

ScriptedBackOffice::ScriptedBackOffice() = default;

ScriptedBackOffice::~ScriptedBackOffice()
{
    MainControl::setChannel({});
}

void ScriptedBackOffice::install()
{
    MainControl::setChannel(
        [this](const QString &s, const QString &m, const QString &p, const QString &r) {
            return answer(s, m, p, r);
        },
        [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_reachable;
        });
}

void ScriptedBackOffice::setReachable(bool reachable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reachable = reachable;
}

void ScriptedBackOffice::on(const QString &method, const QJsonObject &reply)
{
    const QString text = StringUtil::QJsonToQString(reply);
    onText(method, text);
}

void ScriptedBackOffice::onText(const QString &method, const QString &replyText)
{
    onCall(method, [replyText](const Request &) { return replyText; });
}

void ScriptedBackOffice::onCall(const QString &method, Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.insert(method, std::move(answer));
}

void ScriptedBackOffice::onSuccess(const QString &method, const QJsonValue &data)
{
    on(method, QJsonObject{{wire::SuccessKey, QStringLiteral("true")},
                           {wire::DataKey, data},
                           {wire::MessageKey, QString()}});
}

void ScriptedBackOffice::onFailure(const QString &method, const QString &message)
{
    on(method, wire::failure(message));
}

void ScriptedBackOffice::onRequest(const QString &service, const QString &method, const QString &route,
                                   Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownRequests.insert(service + QLatin1Char('\n') + method + QLatin1Char('\n') + route, std::move(answer));
}

QStringList ScriptedBackOffice::refusals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusals;
}

QList<ScriptedBackOffice::Request> ScriptedBackOffice::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

QList<ScriptedBackOffice::Request> ScriptedBackOffice::requestsFor(const QString &method) const
{
    QList<Request> found;
    for (const Request &r : requests())
        if (r.method == method)
            found << r;
    return found;
}

int ScriptedBackOffice::count(const QString &method) const
{
    return requestsFor(method).size();
}

void ScriptedBackOffice::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

QString ScriptedBackOffice::answer(const QString &service, const QString &method, const QString &params,
                                   const QString &route)
{
    Request request{service, method, params, route, QThread::currentThread()};
    Answer answer;
    QString wrong;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << request;
        answer = m_ownRequests.value(service + QLatin1Char('\n') + method + QLatin1Char('\n') + route);
        if (!answer) {
            wrong = bo::checkRequest(service, method, route);
            if (wrong.isEmpty())
                answer = m_answers.value(method);
            else
                m_refusals << wrong;
        }
    }
    if (!wrong.isEmpty()) {
        qCritical().noquote() << "scripted back office refused:" << wrong;
        return wire::failureText(wrong);
    }
    if (answer)
        return answer(request);
    return wire::failureText(QStringLiteral("unscripted request: ") + method);
}
