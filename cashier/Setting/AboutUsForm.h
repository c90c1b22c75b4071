#pragma once

#include <QJsonObject>
#include <QWidget>

class GetVersionLogic;

namespace Ui {
class AboutUsForm;
}

// The settings window's "关于我们" page: the program's title and version, the store's
// consultant, and the version check on demand, which (unlike the silent check at login)
// reports every outcome.
class AboutUsForm : public QWidget
{
    Q_OBJECT

public:
    explicit AboutUsForm(QWidget *parent = nullptr);
    ~AboutUsForm() override;

private slots:
    void on_pbVersionUpdate_clicked();
    void checkVersionResult(QJsonObject data);

private:
    GetVersionLogic *versionLogic = nullptr;
    Ui::AboutUsForm *ui;
};
