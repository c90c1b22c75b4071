#pragma once

#include <QJsonObject>
#include <QList>
#include <QSignalMapper>
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace Ui {
class SaleEditProduct;
}

// The cart-line editor: the after-discount price, discount and quantity of one line of a
// bill, the line amount following. Laid over the window that owns the line (the selling
// window, or the return window for a return line, BillType 2) and covering it, it answers
// with sendEditProductInfo (the new figures) or removeProductRow (take the line out), and
// then deletes itself. Its keypad types into the field being edited as a keyboard would.
//
// The arithmetic and the checks are EditLineRules.h's.
class SaleEditProduct : public QWidget
{
    Q_OBJECT

public:
    SaleEditProduct(QJsonObject line, QWidget *parent);
    ~SaleEditProduct() override;

signals:
    void removeProductRow(QString row);
    void sendEditProductInfo(QJsonObject figures);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void on_removeRow_clicked();
    void calAmt(QString text);
    void on_Number_confirm_clicked();
    void on_close_clicked();

private:
    void loadStyleSheet();
    void applyCaps(QObject *watched);
    // A key that would edit a read-only price field: refused with a notice.
    bool refusesTyping(QObject *watched, QKeyEvent *event);

    Ui::SaleEditProduct *ui;
    double unitRatio = 1.0;
    bool isSecondUnit = false;
    QSignalMapper pressMapper;
    QSignalMapper releaseMapper;
    QList<QWidget *> keyButtons;
    int billType = 1;
    bool isRelate = false;
    int allowNegativeInventory = 0;
    double storeCount = 0.0;
    QString productId;
    QString noCodeProductId;
    QJsonObject line;
};
