#pragma once

#include "StringUtil.h"
#include "WireRequests.h"

#include <QJsonObject>
#include <QString>

// The request path: a request handed to the broker and its reply read back. Only what
// posts includes this; a rule that only reads replies needs StringUtil.h alone.
namespace ServerReply {
struct Posted {
    Reach reach = Reach::NotReached;
    QJsonObject reply;
    QString message;   // the refusal's "Message", or why it did not arrive
};
// Posts once (not at all while the back office cannot be reached) and decides; never
// throws. Safe on any thread.
Posted postDocument(const QString &service, const QString &method, const QJsonObject &params,
                    const QString &route, bool (*success)(const QJsonObject &) = isSuccess);
Posted postDocument(const wire::KnownRequest &request, const QJsonObject &params,
                    bool (*success)(const QJsonObject &) = isSuccess);
// Post + parse in one call.
QJsonObject post(const QString &service, const QString &method, const QJsonObject &params,
                 const QString &route);
QJsonObject postText(const QString &service, const QString &method, const QString &params,
                     const QString &route);
// The same for one of the program's requests, named as the wire spells it.
QJsonObject post(const wire::KnownRequest &request, const QJsonObject &params);
QJsonObject postText(const wire::KnownRequest &request, const QString &params);
}
