#pragma once

#include <QWidget>

namespace Ui { class ClearDataForm; }

// The clearing tab's information panel; the settings window's bottom button clears.
class ClearDataForm : public QWidget
{
    Q_OBJECT

public:
    explicit ClearDataForm(QWidget *parent);
    ~ClearDataForm() override;

private:
    Ui::ClearDataForm *ui;
};
