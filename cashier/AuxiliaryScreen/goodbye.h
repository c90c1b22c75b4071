#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class goodbye;
}

// The farewell over the sale screen: "支付成功" after a sale, "充值成功" after a member
// top-up. The sale screen's own timers end it.
class goodbye : public QWidget
{
    Q_OBJECT

public:
    // The sale's farewell.
    explicit goodbye(QWidget *parent);
    // The top-up's farewell; the text is not looked at.
    goodbye(QWidget *parent, const QString &kind);
    ~goodbye() override;

private:
    Ui::goodbye *ui;
};
