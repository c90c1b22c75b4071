#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <functional>

// A back office for tests: answers from a table keyed by method name and records every
// request it receives (also from other threads). Install it as the broker's channel.
class ScriptedBackOffice
{
public:
    struct Request {
        QString service;
        QString method;
        QString params;     // the parameter text as sent
        QString route;
        QThread *thread = nullptr;
        QJsonObject paramsObject() const;
    };
    using Answer = std::function<QString(const Request &)>;

    ScriptedBackOffice();
    ~ScriptedBackOffice();

    // Makes this the broker's channel (undone by the destructor).
    void install();
    void setReachable(bool reachable);

    void on(const QString &method, const QJsonObject &reply);
    void onText(const QString &method, const QString &replyText);
    void onCall(const QString &method, Answer answer);
    // {"IsSuccess":"true","Data":data}
    void onSuccess(const QString &method, const QJsonValue &data);
    void onFailure(const QString &method, const QString &message);

    QList<Request> requests() const;
    QList<Request> requestsFor(const QString &method) const;
    int count(const QString &method) const;
    void clearRequests();

    QString answer(const QString &service, const QString &method, const QString &params,
                   const QString &route);

private:
    mutable QMutex m_mutex;
    QMap<QString, Answer> m_answers;
    QList<Request> m_requests;
    bool m_reachable = true;
};
