#pragma once

#include <QJsonObject>
#include <QWidget>

namespace Ui {
class NoBindScanCodePayForm;
}
class QMovie;

// Alipay through the shop's own fixed QR picture ("AlipayType" 3): the customer scans it
// and types the amount, the cashier confirms by hand. No order, no polling: the window only
// fetches the picture (the cached copy when offline) and answers once with payOver, then
// deletes itself. Keys stay with it: Escape does not reach the dialog beneath.
class NoBindScanCodePayForm : public QWidget
{
    Q_OBJECT

public:
    NoBindScanCodePayForm(double amount, QWidget *parent);
    ~NoBindScanCodePayForm() override;

signals:
    void payOver(QJsonObject result);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pb_payed_clicked();
    void on_pb_cancel_clicked();
    void slot_showQrCode(QString path);
    void on_pb_close_clicked();

private:
    void initStyle();
    void downloadQrCode();
    void showPicture(const QString &file);
    void end(bool paid);
    QString picturePath() const;

    Ui::NoBindScanCodePayForm *ui;
    QMovie *loadingMovie = nullptr;
    bool ended = false;
};
