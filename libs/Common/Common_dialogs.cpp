#include "Common.h"

#include "DialogDriver.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "LoadingForm.h"

#include <QApplication>

void Common::banner(int kind, const QString &text, QWidget *parent)
{
    DialogDriver::current()->banner(kind, text, parent);
}

int Common::alert(const QString &text)
{
    return DialogDriver::current()->alert(text);
}

int Common::confirm(const QString &text)
{
    return confirm(text, QStringLiteral("确 定"), QStringLiteral("取 消"));
}

int Common::confirm(const QString &text, const QString &yesText, const QString &noText)
{
    return DialogDriver::current()->confirm(text, yesText, noText) == 1 ? 1 : 0;
}

int Common::confirmBackDefault(const QString &text, const QString &yesText, const QString &backText)
{
    return DialogDriver::current()->confirmBackDefault(text, yesText, backText) == 1 ? 1 : 0;
}

KolvarineConfirm *Common::confirm4class(const QString &text, const QString &okText, const QString &cancelText)
{
    auto *box = new KolvarineConfirm(text, okText, cancelText, DialogDriver::boxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

KolvarineAlert *Common::alert4class(const QString &text)
{
    auto *box = new KolvarineAlert(text, DialogDriver::boxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

LoadingForm *Common::loadding(const QString &text)
{
    return new LoadingForm(text, DialogDriver::boxParent());
}

void Common::OpenWeb(const QUrl &url)
{
    DialogDriver::current()->openWeb(url);
}
