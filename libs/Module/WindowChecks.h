#pragma once

#include "BaseLogic.h"

#include <QSet>

// The requests a window sends by itself, on its timers (its polls and checks): asked off the
// window's thread when the office is far (a server: one that hangs then costs the window
// nothing), and at once on the window's thread when it is the office inside the till, as they
// always were there. One of a kind at a time: a kind still unanswered is not asked again.
class WindowChecks : public BaseLogic
{
    Q_OBJECT
public:
    explicit WindowChecks(QObject *parent = nullptr);

    // Asks work (it may only use what it captured) and hands its answer to deliver on this
    // object's thread; false, asking nothing, while the kind's last question is unanswered.
    bool ask(const QString &kind, std::function<QJsonObject()> work, std::function<void(const QJsonObject &)> deliver);
    bool asking(const QString &kind) const { return m_asking.contains(kind); }

private:
    QSet<QString> m_asking;
};
