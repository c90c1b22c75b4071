#pragma once

// The embedded back office as the broker's channel, with the answer to one method rewritten
// from the real answer until it is put back: the way a test hands a real window a reply the
// back office gets wrong. The office still does what it was asked (a handover answered
// wrongly has closed the shift all the same).
#include "EmbeddedBackOffice.h"
#include "MainControl.h"

#include <QString>
#include <functional>

using Rewrite = std::function<QString(const QString &reply)>;

class OneReplyReplaced
{
public:
    explicit OneReplyReplaced(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                if (m == m_method && m_unreached) {
                    // Only this request finds the office out of reach.
                    m_office.setReachable(false);
                    const QString lost = m_office.post(s, m, p, r);
                    m_office.setReachable(true);
                    return lost;
                }
                const QString reply = m_office.post(s, m, p, r);
                return m == m_method && m_rewrite ? m_rewrite(reply) : reply;
            },
            [this] { return m_office.isReachable(); });
    }
    void replace(const QString &method, Rewrite rewrite)
    {
        m_method = method;
        m_rewrite = std::move(rewrite);
        m_unreached = false;
    }
    // The method's requests do not reach the office (the others do).
    void unreach(const QString &method)
    {
        m_method = method;
        m_rewrite = nullptr;
        m_unreached = true;
    }
    void restore()
    {
        m_rewrite = nullptr;
        m_unreached = false;
    }

private:
    EmbeddedBackOffice &m_office;
    QString m_method;
    Rewrite m_rewrite;
    bool m_unreached = false;
};
