#pragma once

#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>

namespace StandIn {
struct Request;
}
class QThreadPool;

// Base of the asynchronous request objects. A request is sent through the broker after
// the caller's code has returned to the event loop, on a worker thread of the request
// pool, so a slow back office never freezes the window that asked. Its one answer is
// delivered by the subclass's signal on the object's own thread: exactly once, failures
// included, and never once the object is gone. Requests of one object run one after the
// other and answer in the order they were made.
class BaseLogic : public QObject
{
    Q_OBJECT
public:
    explicit BaseLogic(QObject *parent = nullptr);
    ~BaseLogic() override;

    // The worker threads every request object shares.
    static QThreadPool *requestPool();
    // Waits at most msecs for the requests under way; true when none is left. Used when
    // the program ends, after the broker's channel has been cleared.
    static bool waitForRequests(int msecs);

protected:
    // Runs work on a worker thread, then hands its result to deliver on this object's
    // thread. work must not touch this object or any window: it gets only what it captured.
    void later(std::function<QJsonObject()> work, std::function<void(const QJsonObject &)> deliver);
    // A JSON-boolean failure answer {"IsSuccess": false, "Message": message}.
    static QJsonObject failure(const QString &message);
    // The same for a request that did not reach the office, marked "NotReached": true.
    static QJsonObject notReached(const QString &message);

    // Sends the request when the back office can be reached and answers the reply with
    // "IsSuccess" as a JSON boolean (the envelope's text "true", or a JSON true). No
    // connection, or a reply that is not a JSON object, gives a failure answer (marked
    // "NotReached" when the office was out of reach).
    static QJsonObject send(const StandIn::Request &request, const QJsonObject &params);
    // The reply with "IsSuccess" turned into a JSON boolean and "Message" always present.
    static QJsonObject converted(const QJsonObject &reply);
    // The raw reply of the broker, parsed; isObject tells whether it was a JSON object.
    static QJsonObject postRaw(const StandIn::Request &request, const QJsonObject &params, bool *isObject);

    static QString offlineMessage();

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
};
