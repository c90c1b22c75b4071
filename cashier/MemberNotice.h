#pragma once

#include <QJsonObject>
#include <QString>

// The one sender of member notices (WeChat push and text message) that the selling window,
// the return window, new member and member top-up share. Fire and forget: nothing waits for
// the back office and nothing reaches the cashier; each request object goes once it has its
// answer.
void sendMsgToServer(const QString &action, const QJsonObject &data);
