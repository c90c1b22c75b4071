// The selling window while its back office is out of reach: the standing line that says so
// and why, the kept bills sent by themselves once the office answers again, and the bills
// settled meanwhile kept for sending instead of waiting on the cart.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "MainControl.h"
#include "Sale/SaleRules.h"
#include "Sale/SaleTimers.h"

#include <QDebug>
#include <QTimer>

void Sale::watchOffice()
{
    // Only what the broker already knows: a request from here would freeze the counter for
    // as long as a dead office takes to time out.
    if (!MainControl::channelReachable()) {
        officeAway = true;
        showOfficeAway(true);
        return;
    }
    if (officeAway) {
        officeAway = false;
        officeBackRound = true;
        // Asked first whether its books lack what this till saw acknowledged (a restore while
        // it was away): those go back under their printed numbers before any kept bill takes
        // a number. The kept round follows the answer (takeSobState).
        qDebug() << "the back office answers again: its account-set check first, then the kept bills";
        keptAwaitsCheck.start();
        slot_checkSobState();
        return;
    }
    if (keptAwaitsCheck.isValid()) {
        // No answer to the check within the retry's while (an office that answers its health
        // but not the check): the kept bills go as before the check was asked.
        if (keptAwaitsCheck.elapsed() < SaleTimers::interval(SaleTimers::KeptRetry)) {
            // Asked again at each look: a check asked before the office came back is still
            // out, and answers as not reached (one of a kind is out at a time).
            slot_checkSobState();
            return;
        }
        keptAwaitsCheck.invalidate();
        sendKeptBills();
        return;
    }
    if (keptLeftWaiting > 0 && !keptSending && keptRoundEnded.isValid()
        && keptRoundEnded.elapsed() >= SaleTimers::interval(SaleTimers::KeptRetry))
        sendKeptBills();
    // A link that only looked back (its short pause after a failure over) fails the round and
    // is away again before the line would go: it stays rather than flickers.
    if (!officeBackRound)
        showOfficeAway(false);
}

void Sale::officeEndedTheSession()
{
    officeAway = false;
    officeBackRound = false;
    showOfficeAway(false);
}

void Sale::showOfficeAway(bool away)
{
    if (!away) {
        if (!ui->offlineBanner->isHidden())
            qDebug() << "offline line hidden";
        ui->offlineBanner->hide();
        return;
    }
    const QString text =
        SaleRules::offlineBannerText(MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络")));
    if (ui->offlineBanner->text() != text)
        ui->offlineBanner->setText(text);
    if (ui->offlineBanner->isHidden()) {
        qDebug() << "offline line shown:" << text;
        ui->offlineBanner->show();
    }
}

bool Sale::keepForOfficeAway(const QJsonObject &posted, const QJsonObject &payment, const QString &cause)
{
    fixBill(posted, payment);
    // Kept by itself while the office is away: good news; kept after its save failed: a warning.
    if (keepFixedBill(SaleRules::keptOfflineText(cause), cause.isEmpty() ? 1 : 2) != FixedBill::Kept)
        return false;
    makeInfo(CustomerDisplay::BillSaved,
             QJsonObject{{QStringLiteral("type"), 0}, {QStringLiteral("Remark"), QStringLiteral("checkout quit")}});
    // Kept because the office is away: the window knows it now, and sends the bill the moment
    // the office is back, however short the outage was.
    if (!MainControl::channelReachable()) {
        officeAway = true;
        showOfficeAway(true);
    }
    return true;
}
