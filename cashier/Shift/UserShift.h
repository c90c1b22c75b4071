#pragma once

#include "Shift/ShiftFigures.h"
#include "TestSeam.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Ledger/PendingBills.h"

namespace Ui {
class UserShift;
}
class Print;
class TodaySale;
class QLabel;

// The shift-handover screen ("交班"). It covers its parent (the selling window, or the
// settings window's backdrop when the account page opens it), shows the takings of the
// cashier's login period per tender, the cash to hand over and the members' top-ups, and
// hands the shift over: the receipt, the handover request, the operation log and the
// program's restart.
//
// The figures are kept in whole cents (ShiftFigures::Summary). Bills the counter still
// keeps are sent first; while some still wait or were refused the screen says how many,
// since the back office's figures do not hold them, and the handover asks before going on.
class UserShift : public QWidget
{
    Q_OBJECT

public:
    UserShift(QString mode, QWidget *parent = nullptr);
    ~UserShift() override;

    // "0" from the selling window, "1" from the account page; stored, never read.
    QString mode;

    // The work number of a login name "account:workno" (the whole name without a colon).
    static QString workNumberOf(const QString &userLoginName);

signals:
    void closeChildEvent();
    void shiftSuccess();
    void sign_closeEvent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_shift_btn_clicked();
    void on_today_sale_btn_clicked();
    void closeEvent();
    void on_btnback_clicked();
    void slot_print();

private:
    bool loadShiftData();
    // The figures' places when the summary did not load: why, and no figure.
    void showUnloaded(const QString &why);
    void showSummary();
    void hidePayTiles(const ShiftFigures::PayTiles &tiles);
    void showShares();
    void rebuildWithoutMembers();
    void adjustFonts();
    void loadStyleSheet();
    void shiftPrint();
    // The receipt of the loaded figures, as the screen shows them.
    QJsonObject shiftReceiptRecord() const;
    // Sends what the kept-bills ledger holds; the number still to be sent (waiting), shown on
    // the screen with the documents the office refused that no handover has named yet
    // (refusedUntold): those will never be sent, and are named, not promised.
    int sendKeptBills();
    void showKeptBills(int notBooked);
    QString keptText(int notBooked) const;
    // The period line and the note of documents left out take the lines their texts need,
    // and the bands around them make room.
    void fitNotes(const QString &unread);

    using QWidget::closeEvent;

    Ui::UserShift *ui;
    bool todaySaleOpen = false;
    QPointer<TodaySale> todaySale;
    QJsonObject summary;
    ShiftFigures::Summary figures;
    bool printAfterShift = true;
    // The screen's one print thread, released once its job is done.
    QPointer<Print> printJob;
    // The chart of the figures on the screen; replaced when they are read again.
    QPointer<QWidget> ringChart;
    QString startDate;
    QString endDate;
    int keptNotBooked = 0;
    QList<PendingBills::Entry> refusedUntold;
    // The box the bands stand in for a store without members (none otherwise).
    QPointer<QWidget> noMemberBox;
    // The back office took the handover: the counter's session is over.
    bool handedOver = false;

    friend struct TestSeam<UserShift>;
};
