#include "Common.h"

#include "DialogDriver.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "LoadingForm.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QThread>

void Common::banner(int kind, const QString &text, QWidget *parent)
{
    // A notice is a widget: one asked for from a worker thread is shown by the GUI thread,
    // never built where it would race the window it is shown over.
    if (qApp && QThread::currentThread() != qApp->thread()) {
        qWarning() << "a notice asked for off the GUI thread, shown by it:" << text;
        QPointer<QWidget> over(parent);
        QMetaObject::invokeMethod(
            qApp, [kind, text, over, parent] { DialogDriver::current()->banner(kind, text, parent ? over.data() : nullptr); },
            Qt::QueuedConnection);
        return;
    }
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
