#pragma once

// The embedded back office as the broker's channel, with chosen requests going wrong: the
// reply replaced by a broken one, or the office's own reply rewritten, after the office
// carried the request out (the answer lost or garbled on its way back), or the request
// dropped before it arrives, or held on its way and handed to the office only when the test
// says (it arrives late, after the counter gave up on it). Requests are picked by broker
// method and, for the payment gateway ("onlinePay"), by transaction name. Safe to call from
// the request pool's threads.
#include "EmbeddedBackOffice.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <mutex>
#include <QString>
#include <functional>

class RewrittenOffice
{
public:
    struct Rule {
        QString method;          // "addSale", "onlinePay", ...
        QString tranName;        // "wxpayBarcode", ...; empty: any
        QString reply;           // what comes back instead ("", "null", "<html>...")
        bool arrives = true;     // false: the office never sees the request (unless held)
        // When set: the office's own reply, rewritten, comes back instead of `reply`.
        std::function<QString(const QString &)> rewrite = nullptr;
        bool held = false;       // with arrives false: kept for deliverHeld()
    };
    // The request is on its way: the counter reads its answer lost, the office gets it at
    // deliverHeld().
    static Rule onItsWay(const QString &method, const QString &tranName)
    {
        return Rule{method, tranName, QString(), false, nullptr, true};
    }

    explicit RewrittenOffice(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                Rule rule;
                const bool hit = match(m, p, &rule);
                if (hit && !rule.arrives) {
                    if (rule.held) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_held.append({s, m, p, r});
                    }
                    return rule.reply;
                }
                const QString reply = m_office.post(s, m, p, r);
                if (!hit)
                    return reply;
                return rule.rewrite ? rule.rewrite(reply) : rule.reply;
            },
            [this] { return m_office.isReachable(); });
    }
    // The plain embedded office again.
    ~RewrittenOffice() { usePlainChannel(m_office); }
    RewrittenOffice(const RewrittenOffice &) = delete;
    RewrittenOffice &operator=(const RewrittenOffice &) = delete;

    void add(const Rule &rule)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rules.append(rule);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rules.clear();
    }
    // The held requests arrive at the office now, in the order they were sent; how many.
    int deliverHeld()
    {
        QList<QStringList> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
        for (const QStringList &request : qAsConst(held))
            m_office.post(request.at(0), request.at(1), request.at(2), request.at(3));
        return held.size();
    }
    int heldCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }
    // Requests a rule caught, of one transaction name (or of every name when empty).
    int caught(const QString &tranName = QString())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return tranName.isEmpty() ? m_caught.size() : m_caught.count(tranName);
    }

private:
    bool match(const QString &method, const QString &params, Rule *found)
    {
        const QString tran =
            QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("TranName")).toString();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Rule &rule : qAsConst(m_rules))
            if (rule.method == method && (rule.tranName.isEmpty() || rule.tranName == tran)) {
                *found = rule;
                m_caught.append(tran);
                return true;
            }
        return false;
    }

    EmbeddedBackOffice &m_office;
    std::mutex m_mutex;
    QList<Rule> m_rules;
    QStringList m_caught;
    QList<QStringList> m_held;   // service, method, parameters, route
};
