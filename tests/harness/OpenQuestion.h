#pragma once

#include "KolvarineConfirm.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <QWidget>

// The question box on the screen now, if one is: a test answers it or checks what it asks.
inline KolvarineConfirm *question()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<KolvarineConfirm *>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

// The box answered as a cashier answers it: once it has the keyboard (a key reaches no box
// before), by its button of that name. The offscreen platform would otherwise make a box
// answered before its activation came the active window after it has gone, leaving no window
// the keyboard; a real X server does not (tst_x11_question_focus).
inline void answerQuestion(KolvarineConfirm *box, const QString &button)
{
    // A box that never takes the keyboard is still answered: what follows shows the fault.
    if (!QTest::qWaitFor([box] { return box->isActiveWindow(); }, 5000))
        qWarning("the question box never became the active window");
    QPointer<QWidget> answered(box);
    box->findChild<QPushButton *>(button)->click();
    // The keys go on once the window beneath has taken the keyboard back.
    if (!QTest::qWaitFor([&answered] {
            QWidget *active = QApplication::activeWindow();
            return active && active != answered.data();
        }, 5000))
        qWarning("no window took the keyboard back after the question box");
}
