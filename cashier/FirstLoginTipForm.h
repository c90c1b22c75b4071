#pragma once

#include <QWidget>

namespace Ui {
class FirstLoginTipForm;
}

// The login window's first-login hint: the work number and initial password a new store
// starts with, and the way to the web back office where employees are managed. Clicks
// around the panel reach nothing below it.
class FirstLoginTipForm : public QWidget
{
    Q_OBJECT

public:
    explicit FirstLoginTipForm(QWidget *parent = nullptr);
    ~FirstLoginTipForm() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_pbGoWeb_clicked();
    void on_pbCancel_clicked();

private:
    Ui::FirstLoginTipForm *ui;
};
