#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class AddClient;
}
class ChooseClientRank;

// The new-member form laid over the selling window: card number, name, phone, birthday
// with its calendar, rank, discount and initial points. It loads the store's default rank,
// filters what is typed, checks everything on saving (one message for the first fault),
// posts the member, sends the new-member text message and, in a member store of the
// single-store edition, offers to top the new member's card up at once. While the top-up
// is open it relays its customer-display messages with the new member's name and card.
class AddClient : public QWidget
{
    Q_OBJECT

public:
    explicit AddClient(QWidget *parent);
    ~AddClient() override;

    // The picker the form holds while one exists (null once it is gone).
    ChooseClientRank *rankPicker() const { return picker; }
    bool isRankPickerOpen() const { return pickerOpen; }

signals:
    void signal_launch(int type, QJsonObject message);

private slots:
    void on_showKeyBoard_clicked();
    void on_save_btn_clicked();
    void on_selectRank_clicked();
    void chooseRankName(QString *rankId, QString *rankName, QString *discountRate);
    void on_cardNo_textChanged(const QString &text);
    void on_month_textChanged(const QString &text);
    void on_day_textChanged(const QString &text);
    void on_discount_textChanged(const QString &text);
    void on_initCount_textChanged(const QString &text);
    void on_birthType_clicked();
    void on_btnback_clicked();
    void slot_PayOver();
    void slot_toScreen(int type, QJsonObject message);
    void sendMsgToServer(QString action, QJsonObject data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadDefaultRank();
    void showBirthType(bool opening);
    void closeForm();
    void offerTopUp(const QJsonObject &member);

    Ui::AddClient *ui;
    int birthType = 0;
    QString rankId;
    QPointer<ChooseClientRank> picker;
    bool pickerOpen = false;
};
