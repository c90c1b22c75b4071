#pragma once

#include <QString>
#include <QtGlobal>

// The Qt message handler. Writes dated files into "logs" under AppProperty::HomeDir (the
// executable's folder while HomeDir is still empty): "yyyy-MM-dd.log" for everything and
// "yyyy-MM-dd_ERROR.log" for critical and fatal messages. Safe from any thread.
class Logger
{
public:
    static void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg);
    static QString logDir();
};
