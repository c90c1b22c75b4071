#pragma once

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
};
