#include "DialogDriver.h"

#include "BannerWidget.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QWidget>

namespace {

// The boxes a cashier sees.
class ScreenDialogDriver : public DialogDriver
{
public:
    void banner(int kind, const QString &text, QWidget *parent) override
    {
        BannerWidget::showNotice(kind, text, parent ? parent : QApplication::activeWindow());
    }

    int alert(const QString &text) override
    {
        KolvarineAlert box(text, QApplication::activeWindow());
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        KolvarineConfirm box(text, yesText, noText, QApplication::activeWindow());
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }

    void openWeb(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

ScreenDialogDriver screenDriver;
DialogDriver *installed = nullptr;

} // namespace

DialogDriver *DialogDriver::current()
{
    return installed ? installed : &screenDriver;
}

void DialogDriver::install(DialogDriver *driver)
{
    installed = driver;
}
