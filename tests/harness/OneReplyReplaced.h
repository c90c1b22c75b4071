#pragma once

// The embedded back office as the broker's channel, with the answer to one method rewritten
// from the real answer until it is put back: the way a test hands a real window a reply the
// back office gets wrong. The office still does what it was asked (a handover answered
// wrongly has closed the shift all the same). The channel runs on the request pool's threads
// while the test changes the rule on its own, so the rule is read and written under a lock.
#include "EmbeddedBackOffice.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "Wire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <mutex>

using Rewrite = std::function<QString(const QString &reply)>;

// A sale's detail as a back office that follows the request's own keys sends it: without
// the refunds per tender, and what they cleared of a member's debt, that only the embedded
// office adds.
inline QString withoutRefundedKeys(const QString &reply)
{
    QJsonObject answer = QJsonDocument::fromJson(reply.toUtf8()).object();
    if (!answer.value(wire::DataKey).isObject())
        return reply;
    QJsonObject data = answer.value(wire::DataKey).toObject();
    for (const char *key : {"RefundedCashAmt", "RefundedBankAmt", "RefundedPreAmt", "RefundedOwedAmt"})
        data.remove(QLatin1String(key));
    answer.insert(wire::DataKey, data);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

class OneReplyReplaced
{
public:
    explicit OneReplyReplaced(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                QString method;
                Rewrite rewrite;
                bool unreached = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    method = m_method;
                    rewrite = m_rewrite;
                    unreached = m_unreached;
                }
                if (m == method && unreached) {
                    // Only this request finds the office out of reach: the office's own
                    // answer for that, without switching the office off for the requests
                    // other threads send at the same moment.
                    return wire::failureText(QStringLiteral("网络连接失败，请检查网络"));
                }
                const QString reply = m_office.post(s, m, p, r);
                return m == method && rewrite ? rewrite(reply) : reply;
            },
            [this] { return m_office.isReachable(); });
    }
    ~OneReplyReplaced() { usePlainChannel(m_office); }
    OneReplyReplaced(const OneReplyReplaced &) = delete;
    OneReplyReplaced &operator=(const OneReplyReplaced &) = delete;

    void replace(const QString &method, Rewrite rewrite)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_method = method;
        m_rewrite = std::move(rewrite);
        m_unreached = false;
    }
    // The method's requests do not reach the office (the others do).
    void unreach(const QString &method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_method = method;
        m_rewrite = nullptr;
        m_unreached = true;
    }
    void restore()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rewrite = nullptr;
        m_unreached = false;
    }

private:
    EmbeddedBackOffice &m_office;
    std::mutex m_mutex;
    QString m_method;
    Rewrite m_rewrite;
    bool m_unreached = false;
};
