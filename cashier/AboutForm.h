#pragma once

#include <QWidget>

namespace Ui {
class AboutForm;
}

// The small About window the tray can show: the product family, the program's version
// and the maker's line. One at most, kept in AppProperty::AboutWin.
class AboutForm : public QWidget
{
    Q_OBJECT

public:
    explicit AboutForm(QWidget *parent = nullptr);
    ~AboutForm() override;

private:
    Ui::AboutForm *ui;
};
