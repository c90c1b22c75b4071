#pragma once

#include <QDialog>

namespace Ui {
class SobStateAlert;
}

// Laid over the selling window while the back office takes stock: its only way out asks
// the broker to clear the local business data and restarts the program (the last-login
// mark stays, so the employee logs in again).
class SobStateAlert : public QDialog
{
    Q_OBJECT

public:
    explicit SobStateAlert(QWidget *parent = nullptr);
    ~SobStateAlert() override;

protected slots:
    void closeAll();

private:
    Ui::SobStateAlert *ui;
};
