#pragma once

#include <QWidget>

namespace Ui {
class NoNoticeDataForm;
}

// The picture and grey sentence a window shows instead of an empty list. It keeps its
// designed size unless the selling window is maximised.
class NoNoticeDataForm : public QWidget
{
    Q_OBJECT

public:
    explicit NoNoticeDataForm(QWidget *parent = nullptr);
    ~NoNoticeDataForm() override;

private:
    Ui::NoNoticeDataForm *ui;
};
