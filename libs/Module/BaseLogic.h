#pragma once

#include <QJsonObject>
#include <QObject>
#include <functional>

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
};
