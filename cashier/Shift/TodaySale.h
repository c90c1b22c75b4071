#pragma once

#include <QWidget>

namespace Ui {
class TodaySale;
}
class QGridLayout;

// Today's totals of the logged-in cashier on this device, over the shift screen. It loads
// once, changes nothing and closes on its buttons, Escape, Return or Enter.
class TodaySale : public QWidget
{
    Q_OBJECT

public:
    explicit TodaySale(QWidget *parent = nullptr);
    ~TodaySale() override;

signals:
    void closeChildEvent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pbclose_clicked();
    void on_ok_btn_clicked();

private:
    void fontCheck();
    void closePopup();

    Ui::TodaySale *ui;
};
