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
    // A new drop shadow; the widget it is set on owns it.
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
// Post + parse in one call.
QJsonObject post(const QString &service, const QString &method, const QJsonObject &params,
                 const QString &route);
QJsonObject postText(const QString &service, const QString &method, const QString &params,
                     const QString &route);
}
