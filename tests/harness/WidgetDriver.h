#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>

// Finding widgets by object name among all top-level windows, and using them as a person
// would (clicks and typed keys).
namespace WidgetDriver {

template <typename T = QWidget>
T *find(const QString &objectName)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName)
            if (T *w = qobject_cast<T *>(top))
                return w;
        if (T *w = top->findChild<T *>(objectName))
            return w;
    }
    return nullptr;
}

template <typename T = QWidget>
T *findIn(QWidget *root, const QString &objectName)
{
    return root ? root->findChild<T *>(objectName) : nullptr;
}

// The "text" of the widget of that name under root (a label, a button, a field); a text
// that names the widget when there is none, so that a comparison says what was missing.
QString textOf(QWidget *root, const char *objectName);

bool click(const QString &objectName);
bool click(QWidget *root, const QString &objectName);
// Focuses the line edit, clears it and types the text key by key.
bool typeInto(const QString &objectName, const QString &text);
bool typeInto(QWidget *root, const QString &objectName, const QString &text);
// Waits (processing events) until cond is true or the time is up.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 5000);
// Saves a picture of the widget (for looking at a window as a person would).
bool grab(QWidget *widget, const QString &pngPath);

} // namespace WidgetDriver
