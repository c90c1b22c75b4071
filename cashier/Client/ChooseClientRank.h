#pragma once

#include <QJsonArray>
#include <QString>
#include <QWidget>

namespace Ui {
class ChooseClientRank;
}

// The member rank picker laid over the new-member or the editing form: the store's ranks
// with their discount, the opener's current rank marked. A click on a row (or Return)
// hands its id, name and rate on through chooseRank and deletes the picker; Escape deletes
// it without an answer; its close button only hides it.
class ChooseClientRank : public QWidget
{
    Q_OBJECT

public:
    ChooseClientRank(QWidget *parent, QString currentRankId);
    ~ChooseClientRank() override;

signals:
    // Id, name and rate ("RankId", "RankName", "DiscountRate" as texts); the texts live only
    // while the signal is delivered.
    void chooseRank(QString *rankId, QString *rankName, QString *discountRate);

public slots:
    void chooseItem(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initUi();
    void initTableView();

    Ui::ChooseClientRank *ui;
    QString currentRankId;
    QJsonArray ranks;
};
