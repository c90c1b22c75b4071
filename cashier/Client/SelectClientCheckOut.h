#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

namespace Ui {
class SelectClientCheckOut;
}
class QStandardItemModel;
class TableModelFactory;

// The member picker of a settlement or refund paid from stored value when no member is on
// the bill: searches the back office by card number, mobile number or name (once with an
// empty key when it opens), lists the active members with balance and arrears, and hands
// the chosen one to its opener through sendClientInfo, or reports cancelSelectClient. It
// deletes itself either way.
class SelectClientCheckOut : public QWidget
{
    Q_OBJECT

public:
    explicit SelectClientCheckOut(QWidget *parent);
    ~SelectClientCheckOut() override;

    // The fifteen cell texts of a member of the search reply, in column order. held: what the
    // counter's ledger still holds for the member (MemberAccount::held); the balance, the
    // arrears and the account handed on are then the counter's (MemberAccount::counterAccount).
    static QStringList rowCells(const QJsonObject &member, double held = 0.0);
    // The picked record handed on, read back from a row's cells.
    static QJsonObject pickedRecord(const QStringList &cells);

signals:
    // The picked member; the record lives only while the signal is delivered.
    void sendClientInfo(QJsonObject *member);
    void cancelSelectClient();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void tableDoubleClick(QModelIndex index);
    void on_addClient_clicked();
    void on_pb_Search_clicked();
    void on_cancle_btn_clicked();
    void on_close_clicked();
    void noClientTip();

private:
    void initUi();
    void loadPopupStyleSheet();
    void initTableView();
    void initTableModel();
    void queryClient(const QString &key);
    void fillTable(QJsonArray members);
    void fillBlankRows(int firstRow);
    void cancel();

    Ui::SelectClientCheckOut *ui;
    TableModelFactory *modelFactory = nullptr;
    QStandardItemModel *model = nullptr;
    int tableHeight = 0;   // as designed; a cut list gives up its foot to the note
};
