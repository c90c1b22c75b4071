#pragma once

// The mobile payment windows seen from a test: a hand-fed payment service in place of the
// real request object, and the scan-to-pay window's order state.
#include "OnlinePay/ScanCodePayForm.h"
#include "OnlinePayLogic.h"
#include "TestSeam.h"
#include "Wire.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QPointer>

// Sends nothing: keeps every transaction, and answers only when the test says so.
class HandFedPay : public OnlinePayLogic
{
    Q_OBJECT
public:
    using OnlinePayLogic::OnlinePayLogic;
    void getOnlinePay(const QJsonObject &request) override
    {
        sent.append(request);
        m_unanswered.append(request);
        emit requested(request);
    }
    // The reply {"TranName", "IsSuccess", "state", "Message", "Data", "Request"} as the module
    // sends it, to the oldest transaction of that name not answered yet.
    void answer(const QString &tranName, bool success, bool reached, const QJsonObject &data = QJsonObject(),
                const QString &message = QString())
    {
        for (int i = 0; i < m_unanswered.size(); ++i)
            if (m_unanswered.at(i).value("TranName").toString() == tranName) {
                answerTo(QJsonObject(m_unanswered.at(i)), success, reached, data, message);
                return;
            }
        emitReply(tranName, QJsonObject(), success, reached, data, message);
    }
    // The reply to that very transaction, whichever of its name came first.
    void answerTo(QJsonObject request, bool success, bool reached, const QJsonObject &data = QJsonObject(),
                  const QString &message = QString())
    {
        m_unanswered.removeOne(request);
        emitReply(request.value("TranName").toString(), request, success, reached, data, message);
    }
    // The transactions of that name still waiting for their answer, oldest first.
    QList<QJsonObject> unanswered(const QString &tranName) const
    {
        QList<QJsonObject> list;
        for (const QJsonObject &r : m_unanswered)
            if (r.value("TranName").toString() == tranName)
                list << r;
        return list;
    }
    QStringList names() const
    {
        QStringList list;
        for (const QJsonObject &r : sent)
            list << r.value("TranName").toString();
        return list;
    }
    QList<QJsonObject> sent;

signals:
    void requested(QJsonObject request);

private:
    void emitReply(const QString &tranName, const QJsonObject &request, bool success, bool reached,
                   const QJsonObject &data, const QString &message)
    {
        emit getOnlinePayResult(QJsonObject{{"TranName", tranName},
                                            {wire::SuccessKey, success},
                                            {"state", reached},
                                            {wire::MessageKey, message},
                                            {wire::DataKey, data},
                                            {"Request", request}});
    }
    QList<QJsonObject> m_unanswered;
};

template <>
struct TestSeam<ScanCodePayForm>
{
    // Every window made from now on talks to a new HandFedPay, kept in last. A window that
    // goes with requests unanswered leaves its logic waiting for the answers, which a
    // hand-fed logic only gets from the test: the application's child, it goes with the
    // application at the latest.
    static void handFeed(QPointer<HandFedPay> *last)
    {
        ScanCodePayForm::logicMaker() = [last] {
            auto *pay = new HandFedPay(QCoreApplication::instance());
            *last = pay;
            return static_cast<OnlinePayLogic *>(pay);
        };
    }
    static void realService() { ScanCodePayForm::logicMaker() = nullptr; }
    static QString orderId(const ScanCodePayForm &f) { return f.orderId; }
    static QStringList liveOrders(const ScanCodePayForm &f) { return f.liveOrders; }
    static int payWay(const ScanCodePayForm &f) { return f.payWay; }
    static QString qrCodePath(const ScanCodePayForm &f) { return f.qrCodePath; }
    static bool isBarcodePaying(const ScanCodePayForm &f) { return f.isBarcodePaying; }
    static void askAgainNow(ScanCodePayForm &f) { f.slot_askAgain(); }
    static void pollNow(ScanCodePayForm &f) { f.slot_PayResultTimer(); }
};
