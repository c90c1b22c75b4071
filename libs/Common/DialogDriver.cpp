#include "DialogDriver.h"

#include "AppProperty.h"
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
        BannerWidget::showNotice(kind, text, parent ? parent : boxParent());
    }

    int alert(const QString &text) override
    {
        KolvarineAlert box(text, boxParent());
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        KolvarineConfirm box(text, yesText, noText, boxParent());
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }

    int confirmBackDefault(const QString &text, const QString &yesText, const QString &backText) override
    {
        KolvarineConfirm box(text, yesText, backText, boxParent());
        box.makeSecondButtonDefault();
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

QWidget *DialogDriver::boxParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *const candidates[] = {AppProperty::MainWin, AppProperty::LoginWin};
    for (QWidget *window : candidates)
        if (window && window->isVisible())
            return window;
    for (QWidget *window : candidates)
        if (window)
            return window;
    return nullptr;
}

void DialogDriver::takeKeyboard(QWidget *box, QWidget *first)
{
    box->raise();
    // Before the window is mapped the platform holds the request until it is.
    box->activateWindow();
    if (first)
        first->setFocus(Qt::ActiveWindowFocusReason);
}

void DialogDriver::giveKeyboardBack(QWidget *box)
{
    // Only the box that had the keyboard hands it on (Qt has let go of it as the box hid).
    QWidget *active = QApplication::activeWindow();
    if (active && active != box)
        return;
    QWidget *beneath = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    if (beneath && beneath->isVisible())
        beneath->activateWindow();
}

void DialogDriver::install(DialogDriver *driver)
{
    installed = driver;
}
