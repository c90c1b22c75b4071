#pragma once

// The mobile payment windows seen from a test: a hand-fed payment service in place of the
// real request object, and the scan-to-pay window's order state.
#include "OnlinePay/ScanCodePayForm.h"
#include "OnlinePayLogic.h"
#include "TestSeam.h"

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
        emit requested(request);
    }
    // The reply {"TranName", "IsSuccess", "state", "Message", "Data"} as the module sends it.
    void answer(const QString &tranName, bool success, bool reached, const QJsonObject &data = QJsonObject(),
                const QString &message = QString())
    {
        emit getOnlinePayResult(QJsonObject{{"TranName", tranName}, {"IsSuccess", success}, {"state", reached},
                                            {"Message", message}, {"Data", data}});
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
