#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class UserShift;
}

// The shift-handover screen. It covers its parent (the selling window, or the settings
// window's backdrop when the account page opens it) and goes back with its back button.
// The takings, the ring of tenders and the handover itself are loaded by the screen's
// own loading step, which is not part of this class yet.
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

private slots:
    void on_btnback_clicked();

private:
    Ui::UserShift *ui;
};
