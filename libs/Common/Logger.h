#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <cstdio>

// The Qt message handler. Writes dated files into "logs" under AppProperty::HomeDir (the
// executable's folder while HomeDir is still empty): "yyyy-MM-dd.log" for everything and
// "yyyy-MM-dd_ERROR.log" for critical and fatal messages. Safe from any thread.
class Logger
{
public:
    static void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg);
    static QString logDir();

    // The console is UTF-8 whatever the locale code page is (GBK on the counter): text for
    // stdout or stderr goes through here, never through toLocal8Bit.
    static void toConsole(FILE *stream, const QString &text);
    // The message handler until outputMessage takes over: one UTF-8 line on stderr, no file.
    // Qt's own handler would write the locale code page.
    static void consoleMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    // What a log line may show of a member. maskedTail: a card or phone number with all but
    // its last four characters as "*". forLog: a copy of a record (and of the objects and
    // arrays inside it) fit for the log: card and phone numbers masked, the member's name,
    // birthday and balance (also the balance a document leaves) left out; ids, the
    // document's amounts and numbers stay. In a member record (a look-up's answer, the
    // member handed to a dialog) "PreAmt" is the balance and goes too; in a bill or a
    // payment it is the amount paid from stored value and stays.
    enum class Record { Document, Member };
    static QString maskedTail(const QString &number);
    static QJsonObject forLog(const QJsonObject &record, Record kind = Record::Document);
};
