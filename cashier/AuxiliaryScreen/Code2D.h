#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class Code2D;
}
class QImage;
class QMovie;

// The prompt to scan a QR code with the named wallet: the code (or a waiting animation
// while it downloads), the amount to pay rounded by the store's "Fraction" setting, the
// item count and the saving.
class Code2D : public QWidget
{
    Q_OBJECT

public:
    // payWay 1 is Alipay, any other value WeChat Pay; an empty path shows the animation.
    Code2D(QWidget *parent, const QString &qrPath, int payWay, double count, double amount, double discount);
    ~Code2D() override;

    // Shows the downloaded code in place of the animation or of the code shown before.
    void codePath(const QString &path);

private:
    void init(const QString &qrPath, int payWay, double count, double amount, double discount);
    void setCode(const QImage &picture);

    Ui::Code2D *ui;
    QPointer<QMovie> loading;

    template <typename>
    friend struct TestSeam;
};
