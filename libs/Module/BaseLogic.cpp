#include "BaseLogic.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "StandInRoutes.h"
#include "StringUtil.h"
#include "ThreadOrder.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <mutex>
#include <QThread>
#include <QThreadPool>
#include <deque>
#include <exception>

// The requests of one object, run one at a time on the pool. The worker reaches the
// object only through owner, under the mutex, and the destructor clears owner under the
// same mutex: an answer is either posted before the object starts dying (and then
// dropped with its other posted events) or not at all.
struct BaseLogic::Queue
{
    struct Job {
        std::function<QJsonObject()> work;
        std::function<void(const QJsonObject &)> deliver;
        QString name;
    };

    std::mutex mutex;
    BaseLogic *owner = nullptr;
    std::deque<Job> jobs;
    bool running = false;

    static void drain(const std::shared_ptr<Queue> &queue);
};

namespace {

QJsonObject runGuarded(const std::function<QJsonObject()> &work, const QString &name)
{
    try {
        return work();
    } catch (const std::exception &e) {
        qCritical() << name << "request failed:" << e.what();
    } catch (...) {
        qCritical() << name << "request failed";
    }
    return wire::envelope(false, true, QJsonValue::Undefined, QStringLiteral("请求处理异常"));
}

} // namespace

void BaseLogic::Queue::drain(const std::shared_ptr<Queue> &queue)
{
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->jobs.empty() || !queue->owner) {
                queue->jobs.clear();
                queue->running = false;
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        const QJsonObject answer = runGuarded(job.work, job.name);
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (BaseLogic *owner = queue->owner) {
            QMetaObject::invokeMethod(
                owner,
                ThreadOrder::handedOver([deliver = std::move(job.deliver), answer] { deliver(answer); }),
                Qt::QueuedConnection);
        }
    }
}

BaseLogic::BaseLogic(QObject *parent) : QObject(parent), m_queue(std::make_shared<Queue>())
{
    m_queue->owner = this;
}

BaseLogic::~BaseLogic()
{
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->owner = nullptr;
    m_queue->jobs.clear();
}

QThreadPool *BaseLogic::requestPool()
{
    // Never destroyed: the program waits for it (waitForRequests) before it ends, and a
    // pool torn down with the statics would wait there again, without a bound.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

bool BaseLogic::waitForRequests(int msecs)
{
    return requestPool()->waitForDone(msecs);
}

void BaseLogic::later(std::function<QJsonObject()> work, std::function<void(const QJsonObject &)> deliver)
{
    // First back to the caller's event loop, with this object as context: the caller
    // connects its slots after the call, and a request made just before the object is
    // deleted is dropped with it, never sent.
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work), deliver = std::move(deliver)]() mutable {
            const std::shared_ptr<Queue> queue = m_queue;
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->jobs.push_back({std::move(work), std::move(deliver),
                                   QString::fromLatin1(metaObject()->className())});
            if (queue->running)
                return;
            queue->running = true;
            requestPool()->start(ThreadOrder::handedOver([queue] { Queue::drain(queue); }));
        },
        Qt::QueuedConnection);
}

QJsonObject BaseLogic::failure(const QString &message)
{
    return wire::envelope(false, true, QJsonValue::Undefined, message);
}

QString BaseLogic::offlineMessage()
{
    return MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络"));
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
    answer.insert(QLatin1String(wire::SuccessKey), ServerReply::isTextOrBoolSuccess(reply));
    answer.insert(QLatin1String(wire::MessageKey), reply.value(QLatin1String(wire::MessageKey)).toString());
    return answer;
}

QJsonObject BaseLogic::notReached(const QString &message)
{
    QJsonObject answer = failure(message);
    answer.insert(QStringLiteral("NotReached"), true);
    return answer;
}

QJsonObject BaseLogic::send(const StandIn::Request &request, const QJsonObject &params)
{
    if (!HttpClient::getNetIsConnection())
        return notReached(offlineMessage());
    bool isObject = false;
    const QJsonObject reply = postRaw(request, params, &isObject);
    if (!isObject) {
        // No answer, as the link found the office away under the request: said as such.
        if (!HttpClient::getNetIsConnection())
            return notReached(offlineMessage());
        return failure(QStringLiteral("服务器返回数据异常"));
    }
    return converted(reply);
}
