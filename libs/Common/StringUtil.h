#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class QGraphicsDropShadowEffect;

class StringUtil
{
public:
    // Compact JSON text of the object.
    static QString QJsonToQString(const QJsonObject &obj);
    // The object of a JSON text; anything that is not a JSON object reads as an empty object.
    static QJsonObject QStringToQJson(const QString &text);
    // A new drop shadow (blurred once per size, see CachedDropShadow); the widget it is set
    // on owns it.
    static QGraphicsDropShadowEffect *createQGDSE(int blur, const QString &colour, int offset);
    // "yyyy-MM-dd" (anything after the tenth character is ignored) to a date-time at midnight.
    static QDateTime str2Data(const QString &text);
    // Back-office date-time ("yyyy-MM-ddTHH:mm:ss[.zzz]") or "yyyy-MM-dd HH:mm:ss"; invalid otherwise.
    static QDateTime str2DateTime(const QString &text);
};

// The back office's reply envelope: "IsSuccess", "Data", "Message". Every success test in
// the program goes through one of these, never through reading "IsSuccess" by hand:
//   isSuccess        almost every broker request: exactly the text "true";
//   isBoolSuccess    the few requests that answer a JSON boolean, and every answer of a
//                    request object (LoginLogic, CheckUpdateData, ...): JSON true;
//   isTextOrBoolSuccess  the request objects' own reading of the broker: either form;
//   isNotFalse       "saveSysConfig": only the text "false" is a failure.
namespace ServerReply {
bool isSuccess(const QJsonObject &reply);
bool isBoolSuccess(const QJsonObject &reply);
bool isTextOrBoolSuccess(const QJsonObject &reply);
bool isNotFalse(const QJsonObject &reply);

// What one post of a document came to, for every poster that must tell a refusal from a
// request that never arrived:
//   Reached     the success test holds: the back office has the document;
//   Refused     a readable answer: "IsSuccess" false (text or JSON) with a "Message", while
//               the back office was reachable; sending it again changes nothing;
//   NotReached  anything else: no network, a thrown request, an empty or unreadable reply,
//               a failure without a reason. The document may or may not have arrived;
//               only a repeat under the same key can tell.
enum class Reach { Reached, Refused, NotReached };
Reach reachOf(const QString &replyText, bool reachable, bool (*success)(const QJsonObject &) = isSuccess);
}
