#pragma once

#include "Sale/TableModelFactory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QWidget>

namespace Ui {
class SelectClient;
}
class QLineEdit;
class QStandardItemModel;

// The member look-up popup: the members matching a typed key (card number, mobile number
// or name), searched again on request; the chosen one goes back to the opener through
// sendClientInfo as the ten-key picked record, then the popup deletes itself. Disabled
// members are not listed, and one picked anyway is refused. Of a long answer the first
// members are listed (LongList), the count and a note telling how many more there are.
class SelectClient : public QWidget
{
    Q_OBJECT

public:
    SelectClient(const QJsonArray &matches, QString key, QWidget *parent);
    ~SelectClient() override;

    // The look-up request every opener sends: {"ClientKey", "ContactId"}.
    static QJsonObject queryClientReply(const QString &key);
    // Empties a search field only while it still shows the no-match text (the cashier may
    // have typed since).
    static void clearClientSearch(QLineEdit *field);

    void queryClient(QString key);

signals:
    // The picked member; the record lives only while the signal is delivered.
    void sendClientInfo(QJsonObject *member);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void tableDoubleClick(QModelIndex index);
    void on_addClient_clicked();
    void on_cancle_btn_clicked();
    void on_pb_Search_clicked();
    void noClientTip();

private:
    void initBehaviour();
    void initTable();
    void fillTable(const QJsonArray &members);

    Ui::SelectClient *ui;
    QString highlightKey;
    TableModelFactory *modelFactory = nullptr;
    QStandardItemModel *model = nullptr;
    int tableHeight = 0;   // as designed; a cut list gives up its foot to the note
};
