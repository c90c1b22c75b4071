#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <mutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

// A back office for tests: answers from a table keyed by method name and records every
// request it receives (also from other threads). Install it as the broker's channel.
//
// Like the embedded back office it checks service, method and route against the list of
// known requests (BoCatalogue.h): a request with a misspelt service or route is refused
// with a failure naming what was wrong, and kept in refusals(). A test that needs a
// request of its own (outside that list) scripts it with its three texts: onRequest.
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
    // A request outside the known list, answered only when all three texts match.
    void onRequest(const QString &service, const QString &method, const QString &route, Answer answer);

    // The refusal messages, one per refused request.
    QStringList refusals() const;

    QList<Request> requests() const;
    QList<Request> requestsFor(const QString &method) const;
    int count(const QString &method) const;
    void clearRequests();

    QString answer(const QString &service, const QString &method, const QString &params,
                   const QString &route);

private:
    mutable std::mutex m_mutex;
    QMap<QString, Answer> m_answers;
    QMap<QString, Answer> m_ownRequests;   // keyed by service + method + route
    QStringList m_refusals;
    QList<Request> m_requests;
    bool m_reachable = true;
};
