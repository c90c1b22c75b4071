#pragma once

#include "TestSeam.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class ScanCodePayForm;
}
class LoadingForm;
class OnlinePayLogic;
class QMovie;
class QTimer;

// The card through which the cashier takes one Alipay or WeChat Pay payment of a fixed
// amount: in QR mode the payment service makes an order with a QR code the customer scans,
// in payment-code mode the cashier scans the code on the customer's phone. The window polls
// the order until the service reports it paid, and ends once with payOver
// ({"IsSuccess", "Message"}), then deletes itself.
//
// Money is never guessed: the window ends paid only when the service reported the order
// paid (or the cashier said so and the service then confirmed it). Every reply is matched to
// the order or the code it answers (the transaction it echoes), never by its name alone.
//
// A payment code whose answer was lost is asked about by its code, again every poll, before
// anything else is offered. Asking by the code is this house's own question: a gateway may
// refuse it, and a code still on its way is not there yet. So only a positive answer about
// the code ends the doubt: its order found (paid, waiting, failed or closed), or, when the
// cashier leaves, a close of the code that took effect, after which a late arrival takes
// nothing. A refusal, a silent one, or no answer leaves it unknown; "not charged" is said
// only after a confirmed close.
//
// On a close it waits for requests on their way and cancels every order it started (a paid
// one is refunded) and closes a code in doubt. The cashier can always leave (Esc again): an
// order or code whose outcome is still unknown then, or whose cancel did not take, goes to
// the kept-bills ledger, which cancels it (refunds it when paid) in its sending rounds
// (PayOrderFollowUp), and the cashier is told that the payment could not be confirmed.
// Replies that come after the ending are followed up the same way (FollowUps).
class ScanCodePayForm : public QWidget
{
    Q_OBJECT

public:
    ScanCodePayForm(int payType, double amount, int payWay, QWidget *parent);
    ~ScanCodePayForm() override;

    // How often an order's status is polled, and an unknown outcome asked about again:
    // `[OnlinePay] PollMs` of cashier.ini, 2000 without it, never below 100.
    static int pollMs();
    static constexpr int DefaultPollMs = 2000;
    static constexpr int MinPollMs = 100;

signals:
    void payOver(QJsonObject result);
    void signal_send(QJsonObject message);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pb_close_clicked();
    void slot_PayResultTimer();
    void slot_PayResult(QJsonObject reply);
    void on_pb_qrcode_clicked();
    void on_pb_barcode_clicked();
    void on_pb_openwebquest_clicked();
    void slot_showQrCode(QString path);
    void on_le_scanbarcode_returnPressed();
    void slot_askAgain();

private:
    template <typename>
    friend struct TestSeam;
    struct FollowUps;
    enum class CodeClose { None, Closed, Refunded };

    // The request object every window makes; a test stands in for the service here.
    static std::function<OnlinePayLogic *()> &logicMaker();

    void initPayLogic();
    void exChangePayWay();
    void requestQrCode();
    void onQrCodeCreated(const QJsonObject &data);
    void barcodeResultLogic(const QJsonObject &data);
    void queryResultLogic(const QJsonObject &data);
    void cancelResultLogic(const QString &order, bool success, const QJsonObject &data, const QString &message);
    void networkQuestion();
    void confirmReply(bool success, bool reached, const QJsonObject &data);
    void send(const QString &kind, QJsonObject request);
    void cancelOrder(const QString &order);
    void startClosing(bool byCashier);
    void continueClosing();
    void codeAnswerLost(const QString &code);
    void askAboutLostCode();
    void lostCodeReply(bool success, bool reached, const QJsonObject &data);
    void closeLostCode();
    void codeCloseReply(const QString &code, bool success, const QJsonObject &data);
    // Nothing this window started can still take money: no order, no request, no code in doubt.
    bool nothingOpen() const;
    // The cashier leaves while an outcome is unknown: everything still open is handed over.
    void leaveUnknown();
    void handOver(const QString &order, const QString &code = QString());
    void startPolling();
    void showBusy(const QString &text);
    // The window has its result: no more polling or asking, no busy box.
    void stopWaiting();
    void endPaid(bool followUpQuery);
    void endNotPaid();
    void tellHandedOver();
    void removeQrCode();
    void showStatusRow(bool shown);
    void follow(const QString &order);
    QString qrPathFor(const QString &order) const;
    bool busy() const;

    Ui::ScanCodePayForm *ui;
    OnlinePayLogic *payLogic = nullptr;
    QMovie *loadingMovie = nullptr;
    bool isBarcodePaying = false;
    int payType = 1;
    int payWay = 2;
    double amount = 0;
    int requestStep = 0;
    QString orderId;
    QString qrCodePath;
    bool isQuerying = false;
    QTimer *payResultTimer = nullptr;
    bool isClosing = false;
    QPointer<LoadingForm> cancelBox;

    bool qrRequested = false;          // a QR order request is on its way
    QStringList liveOrders;            // orders started here that may still take money
    QSet<QString> cancelsInFlight;
    QString expectedQrPath;            // the picture of the current QR order
    bool confirmingPaid = false;       // the cashier said paid after a lost answer
    bool ended = false;                // payOver was emitted
    int outstanding = 0;               // requests not answered yet
    QTimer *askAgainTimer = nullptr;   // every poll while the window waits on an unknown outcome
    QString sentCode;                  // the payment code last submitted
    QString lostCode;                  // a submitted code whose answer was lost: asked about
    bool askingCode = false;           // a question about lostCode is on its way
    bool codeCloseSent = false;        // the close of lostCode is on its way
    CodeClose codeClosed = CodeClose::None;   // what a confirmed close of lostCode found
    bool handedOver = false;           // something went to the ledger to be cancelled
    bool handedCode = false;           // ... among it a code whose order was never learnt
    bool closeSent = false;            // the customer display was told of the close
    std::shared_ptr<FollowUps> followUps;   // outlives the window for the replies still due
};
