#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class editclientinfo;
}
class ChooseClientRank;

// The member editing form, laid over the member card: card number, name, mobile number,
// birthday with its calendar, rank with its discount, and points. The card number and the
// points may change only while the back office says the member is not in use. A saved
// edit goes back through signal_updateFinished as the posted record.
class editclientinfo : public QWidget
{
    Q_OBJECT

public:
    editclientinfo(QWidget *parent, QJsonObject member);
    ~editclientinfo() override;

signals:
    void signal_updateFinished(QJsonObject edited);
    void signal_back();

private slots:
    void slot_back();
    void slot_calendar();
    void slot_level();
    void slot_updatalevel(QString *rankId, QString *rankName, QString *discountRate);
    void slot_save();
    void setDisabledIdText();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void init();
    bool judgeClientIdIsUse(const QString &clientId);
    void loadStyle();
    void showBirthType();

    QWidget *parentWidgetPtr = nullptr;
    Ui::editclientinfo *ui;
    QJsonObject member;
    bool isUse = true;
    QString clientId;
    QString clientCode;
    QString clientName;
    QString rankName;
    QString clientTel;
    QString clientBirth;
    QString month;
    QString day;
    QString rankId;
    QString discountText;
    double balance = 0.0;
    double points = 0.0;
    double discountRate = 100.0;
    int birthType = 0;
    int openMicro = 0;
};
