#include "WidgetDriver.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <functional>

namespace WidgetDriver {

static bool clickButton(QAbstractButton *button)
{
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool click(const QString &objectName)
{
    return clickButton(find<QAbstractButton>(objectName));
}

bool click(QWidget *root, const QString &objectName)
{
    return clickButton(findIn<QAbstractButton>(root, objectName));
}

static bool typeIntoEdit(QLineEdit *edit, const QString &text)
{
    if (!edit)
        return false;
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    return true;
}

bool typeInto(const QString &objectName, const QString &text)
{
    return typeIntoEdit(find<QLineEdit>(objectName), text);
}

bool typeInto(QWidget *root, const QString &objectName, const QString &text)
{
    return typeIntoEdit(findIn<QLineEdit>(root, objectName), text);
}

bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
#ifdef __SANITIZE_ADDRESS__
    // A condition that comes is waited for only as long as it takes; the limit is for one that
    // never comes. Under the sanitizer, with as many tests side by side as cores, the program
    // runs some times slower: a limit set for the plain build would fail a test that is only slow.
    timeoutMs *= 4;
#endif
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool grab(QWidget *widget, const QString &pngPath)
{
    return widget && widget->grab().save(pngPath, "PNG");
}

QString textOf(QWidget *root, const char *objectName)
{
    QWidget *w = findIn<QWidget>(root, QLatin1String(objectName));
    return w ? w->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(objectName));
}

} // namespace WidgetDriver
