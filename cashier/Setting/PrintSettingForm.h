#pragma once

#include <QJsonObject>
#include <QWidget>

namespace Ui { class PrintSettingForm; }
class Print;

// The "打印设置" page of the settings window: print after checkout, the paper width and the
// spooler printer, saved with the back office, and a test receipt printed with what the
// page shows.
class PrintSettingForm : public QWidget
{
    Q_OBJECT
public:
    explicit PrintSettingForm(QWidget *parent);
    ~PrintSettingForm() override;

    // The sample sale receipt of the test page, with the page's current values.
    QJsonObject buildTestBill() const;

private slots:
    void saveIsprint();
    void savePaperForm1();
    void savePaperForm2();
    void showPrinter();
    void choosePrinterName(QString *printername);
    void moveUpWidget();
    void moveDownWidget();
    void on_pbSave_clicked();
    void TestPrint();
    void slot_noprint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitData();
    void SaveData(QJsonObject record);
    QWidget *noticeParent() const;
    void setPaper(bool wide);
    void setCheckBox(bool on);

    Ui::PrintSettingForm *ui;
    QString m_style58On;
    QString m_style58Off;
    QString m_style80On;
    QString m_style80Off;
    QJsonObject m_testBill;
    Print *m_print = nullptr;
};
