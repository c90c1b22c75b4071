#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class SaleInfo;
}
class Code2D;
class PayCode;
class QTimer;
class goodbye;
class settlement;
class topup;
class topupfailed;

// What the customer sees of a sale on the second monitor: the bill's lines, the member,
// the item count and the total, with the amount due, the mobile-payment prompts, a member
// top-up and the farewell laid over them. It lies over the host as its child and is fed one
// way by the selling window's customer-display messages (loadData). It never ends itself:
// it asks its owner by signal_return, which may come more than once before the owner acts.
//
// Split over two sources: SaleInfo.cpp (construction, dispatch, the bill and clearing it)
// and SaleInfo_overlays.cpp (the overlays' handlers).
class SaleInfo : public QWidget
{
    Q_OBJECT

public:
    explicit SaleInfo(QWidget *parent);
    ~SaleInfo() override;

signals:
    void signal_return();

public slots:
    void loadData(QJsonObject message);
    void slot_topupover();
    void slot_over();

private:
    void initTable();
    void refresh(QJsonObject message);
    void clear(QJsonObject message);

    // Overlays (SaleInfo_overlays.cpp).
    void card(QJsonObject message);
    void showSettlement();
    void mobilePay(QJsonObject message);
    void code2dPath(QJsonObject message);
    void closeMobilePay();
    void closeSettlement();
    void checkoutquit();
    // An overlay counts as up while its flag is set and it still exists: one laid over
    // another goes when that one is deleted.
    bool settlementUp() const;
    bool topupUp() const;
    bool qrUp() const;
    bool payCodeUp() const;

    Ui::SaleInfo *ui;
    int screenWidth = 0;
    int screenHeight = 0;
    double totalCount = 0;
    double totalAmt = 0;
    double discountTotal = 0;
    QString clientName;
    QString clientCode;
    QPointer<settlement> settlementPanel;
    QPointer<topup> topupPanel;
    QPointer<goodbye> farewellPanel;
    QPointer<Code2D> qrPrompt;
    QPointer<PayCode> payCodePrompt;
    QPointer<topupfailed> topupFailedNotice;
    bool memberMasked = false;
    bool settlementShown = false;
    bool topupShown = false;
    bool payCodeShown = false;
    bool qrShown = false;
    QString qrPath;
    QPointer<QTimer> farewellTimer;
    QPointer<QTimer> topupFarewellTimer;

    template <typename>
    friend struct TestSeam;
};
