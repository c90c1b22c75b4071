#include "WindowChecks.h"

#include "MainControl.h"

WindowChecks::WindowChecks(QObject *parent) : BaseLogic(parent) {}

bool WindowChecks::ask(const QString &kind, std::function<QJsonObject()> work,
                       std::function<void(const QJsonObject &)> deliver)
{
    if (m_asking.contains(kind))
        return false;
    if (!MainControl::channelIsFar()) {
        m_asking.insert(kind);
        const QJsonObject answer = work();
        m_asking.remove(kind);
        deliver(answer);
        return true;
    }
    m_asking.insert(kind);
    later(std::move(work), [this, kind, deliver = std::move(deliver)](const QJsonObject &answer) {
        m_asking.remove(kind);
        deliver(answer);
    });
    return true;
}
