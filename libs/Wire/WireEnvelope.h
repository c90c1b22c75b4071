#pragma once

#include <QJsonObject>
#include <QString>

// The reply envelope every office answer travels in, on both sides of the wire: "IsSuccess",
// "Data", "Message". Every success test of the program, the office and the server goes
// through one of these, never through reading "IsSuccess" by hand:
//   isSuccess        almost every broker request: exactly the text "true";
//   isBoolSuccess    the few requests that answer a JSON boolean, and every answer of a
//                    request object (LoginLogic, CheckUpdateData, ...): JSON true;
//   isTextOrBoolSuccess  either form: whoever reads an answer without knowing its request
//                    (the link to a server, the operator's commands, the server's log);
//   isNotFalse       "saveSysConfig": only the text "false" is a failure.
namespace ServerReply {
bool isSuccess(const QJsonObject &reply);
bool isBoolSuccess(const QJsonObject &reply);
bool isTextOrBoolSuccess(const QJsonObject &reply);
bool isNotFalse(const QJsonObject &reply);
// "IsSuccess" says no, in either form (a reply without the flag says neither).
bool saysFalse(const QJsonObject &reply);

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

namespace wire {

// The envelope's keys.
inline constexpr char SuccessKey[] = "IsSuccess";
inline constexpr char DataKey[] = "Data";
inline constexpr char MessageKey[] = "Message";

// The object of a JSON text; anything that is not a JSON object reads as an empty object.
QJsonObject objectOf(const QByteArray &text);
// Compact JSON text of the object.
QString textOf(const QJsonObject &object);

// An answer in the envelope: "IsSuccess" the text "true"/"false", or a JSON boolean where the
// request's reader takes one (booleanSuccess); "Data" unless it is undefined; the "Message".
// Whoever answers as the office does (the office, the till's catalogue copy) builds it here.
QJsonObject envelope(bool success, bool booleanSuccess, const QJsonValue &data, const QString &message);

// A failure in the envelope ("IsSuccess" the text "false", the "Message"): what whoever
// answers for an office that did not (the broker without a channel, the link to a server, the
// server's front, an office whose books are shut) hands its caller.
QJsonObject failure(const QString &message);
QString failureText(const QString &message);

// What an answer of the office came to, as the office hands it to its doors (the program's
// broker, the server's front), so that none of them reads the body again to learn it:
//   Ok          the request's success test held;
//   Refused     the office answered no;
//   Unchanged   a till's periodic check that found nothing new (the update check that
//               answers "0", a catalogue check with no changed rows): a success of nothing;
//   NotReached  the office gave no answer (its storage failed, a request it does not serve).
enum class Outcome { Ok, Refused, Unchanged, NotReached };
// The log's one word for it: "ok", "failed", "unchanged" (not reached is "failed" there too).
const char *outcomeWord(Outcome outcome);
// The outcome of the reply to method of a till's request (the service's method name, e.g.
// "checkUpdateData").
Outcome outcomeOf(const QString &method, const QJsonObject &reply);
// The same, of an answer not yet in its envelope.
Outcome outcomeOf(const QString &method, bool success, const QJsonValue &data, const QString &message);

// The token a successful login's reply hands out ("Data" "Token"; empty if it names none).
QString tokenOf(const QJsonObject &loginReply);

} // namespace wire
