#pragma once

#include <QJsonObject>
#include <QMap>
#include <QVector>
#include <QWidget>

namespace Ui {
class EleScale;
}

// The duplicate-code chooser: a scanned code is both a scale label and the barcode of
// another product. Laid over its opener, it lists the candidates and hands the one the
// cashier picks back as a look-up reply holding that product only. Also the home of the
// scale-label decoding both scanning windows use.
class EleScale : public QWidget
{
    Q_OBJECT

public:
    // reply: a look-up reply whose "Data" holds the candidate products.
    EleScale(QJsonObject reply, QWidget *parent);
    ~EleScale() override;

    // {"isScaleProduct", "ProductCode", "ProductAmt", "ProductWeight"} of a code by the
    // store's scale layout (AppProperty::ScaleNO, RuleCode, AmtPlace, CountPlace).
    static QJsonObject getWEN(QString barcode);

signals:
    // The reply text with only the chosen product in its "Data".
    void signal_fromEleScale(QString ProductInfo);
    // Closed without a choice.
    void signal_close();

public slots:
    void slot_rowClick(int r, int c);
    void slot_close();
    void slot_confirm();

protected:
    void showEvent(QShowEvent *event) override;
    // Up/Down move the cursor row, Space ticks it, Return confirms, Escape closes.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addRow(const QJsonObject &product);

    Ui::EleScale *ui;
    QVector<QWidget *> chooseCells;
    int rowCount = 0;
    int chosenRow = -1;
    QMap<int, QJsonObject> rowProducts;
    QJsonObject reply;
};
