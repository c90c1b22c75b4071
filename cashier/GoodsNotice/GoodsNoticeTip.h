#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class GoodsNoticeTip;
}

// The reminder over the selling window's bottom-right corner when new goods-flow notices
// came: how many, and for a single one its number and time. "点击查看>" opens the notices
// window; every way of closing it tells the back office it was seen.
// AppProperty::HasGoodsNoticeTip is true while one is on screen.
class GoodsNoticeTip : public QWidget
{
    Q_OBJECT

public:
    GoodsNoticeTip(int count, QString billNo, QString time, int busiType, QWidget *parent = nullptr);
    ~GoodsNoticeTip() override;

    // Places the tip in the corner again after the selling window was maximised or restored.
    void moveToCorner();

signals:
    void createGoodsNoticesWig();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pbclose_clicked();
    void on_tip_btn_clicked();

private:
    void dismiss();

    Ui::GoodsNoticeTip *ui;
};
