#pragma once

#include <QWidget>

namespace Ui {
class noproductdataform;
}

// The picture and grey sentence a window shows instead of an empty list. It keeps its
// designed size unless the selling window is maximised.
class noproductdataform : public QWidget
{
    Q_OBJECT

public:
    explicit noproductdataform(QWidget *parent = nullptr);
    ~noproductdataform() override;

private:
    Ui::noproductdataform *ui;
};
