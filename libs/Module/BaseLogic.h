#pragma once

#include <QJsonObject>
#include <QObject>
#include <functional>

namespace StandIn {
struct Request;
}

// Base of the asynchronous request objects. A request is sent through the broker after
// the caller's code has returned to the event loop, and its one answer is delivered by
// the subclass's signal on the object's (GUI) thread: exactly once, failures included.
class BaseLogic : public QObject
{
    Q_OBJECT
public:
    explicit BaseLogic(QObject *parent = nullptr);

protected:
    // Runs work later on this object's thread, then hands its result to deliver. Nothing is
    // delivered once the object is gone.
    void later(std::function<QJsonObject()> work, std::function<void(const QJsonObject &)> deliver);
    // A JSON-boolean failure answer {"IsSuccess": false, "Message": message}.
    static QJsonObject failure(const QString &message);

    // Sends the request when the back office can be reached and answers the reply with
    // "IsSuccess" as a JSON boolean (the envelope's text "true", or a JSON true). No
    // connection, or a reply that is not a JSON object, gives a failure answer.
    static QJsonObject send(const StandIn::Request &request, const QJsonObject &params);
    // The reply with "IsSuccess" turned into a JSON boolean and "Message" always present.
    static QJsonObject converted(const QJsonObject &reply);
    // The raw reply of the broker, parsed; isObject tells whether it was a JSON object.
    static QJsonObject postRaw(const StandIn::Request &request, const QJsonObject &params, bool *isObject);

    static QString offlineMessage();
};
