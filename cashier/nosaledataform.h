#pragma once

#include <QWidget>

namespace Ui {
class nosaledataform;
}

// The picture and grey sentence a window shows instead of an empty list. It keeps its
// designed size unless the selling window is maximised.
class nosaledataform : public QWidget
{
    Q_OBJECT

public:
    explicit nosaledataform(QWidget *parent = nullptr);
    ~nosaledataform() override;

private:
    Ui::nosaledataform *ui;
};
