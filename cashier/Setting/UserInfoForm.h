#pragma once

#include "SysDataDBHelper.h"

#include <QWidget>

class QTimer;

namespace Ui {
class UserInfoForm;
}

// The settings window's "账号管理" page: who is working, and the shift handover, the
// password change and the logout. It lives in the settings window's content area; its
// third ancestor (the full-window backdrop) takes the shift screen and the notices.
class UserInfoForm : public QWidget
{
    Q_OBJECT

public:
    explicit UserInfoForm(QWidget *parent = nullptr);
    ~UserInfoForm() override;

    // The work number of a login name "account:workno"; empty without a colon.
    static QString workNumberOf(const QString &userLoginName);

private slots:
    void on_pbLoginOut_clicked();
    void on_pbjiaoban_clicked();
    void shiftClose();
    void on_pb_updatepwd_clicked();
    void slot_dataSynchronousOver();

private:
    SysDataDBHelper loginDb;
    Ui::UserInfoForm *ui;
    QTimer *logoutTimer = nullptr;
};
