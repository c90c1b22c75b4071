#pragma once

#include "KolvarineConfirm.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QQueue>
#include <QTest>
#include <QTimer>

// Notices and messages recorded as ScriptedDialogs does (it installs itself in its place);
// a question for which a key is queued is shown in the real box on the screen and answered
// by that key, pressed where the box has its keyboard focus, so that what Return, Escape or
// Space answers is the box's own doing. A question without a queued key is answered as
// ScriptedDialogs answers it.
class KeyedQuestions : public ScriptedDialogs
{
public:
    void queueKey(int key) { m_keys.enqueue(key); }

    // Of each question shown: the text of the button that had the keys when it showed.
    QStringList focusedButtons;
    // A shown question the key did not answer (the test closed it, unanswered).
    int unanswered = 0;

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        return ask(text, yesText, noText, false);
    }
    int confirmBackDefault(const QString &text, const QString &yesText, const QString &backText) override
    {
        return ask(text, yesText, backText, true);
    }

private:
    int ask(const QString &text, const QString &yesText, const QString &noText, bool secondDefault)
    {
        if (m_keys.isEmpty())
            return ScriptedDialogs::confirm(text, yesText, noText);
        confirms << text;
        const int key = m_keys.dequeue();
        KolvarineConfirm box(text, yesText, noText, DialogDriver::boxParent());
        if (secondDefault)
            box.makeSecondButtonDefault();
        QTimer::singleShot(0, &box, [this, &box, key, text] {
            if (!QTest::qWaitFor([&box] { return box.isVisible() && qobject_cast<QPushButton *>(box.focusWidget()); })) {
                // The box never came up with a button holding the keys: the key the test queued
                // could not answer it as the cashier's key would, so what the test expected of
                // that key has not happened. A failure of the test, never a silent answer.
                QTest::qFail(qPrintable(QStringLiteral("question not shown with a button holding the keys: ") + text),
                             __FILE__, __LINE__);
                focusedButtons << QString();
                ++unanswered;
                box.done(QDialog::Rejected);
                return;
            }
            auto *focused = qobject_cast<QPushButton *>(box.focusWidget());
            focusedButtons << (focused ? focused->text() : QString());
            QTest::keyClick(focused ? static_cast<QWidget *>(focused) : &box, Qt::Key(key));
            if (box.isVisible()) {
                ++unanswered;
                box.done(QDialog::Rejected);   // never leave the test hanging in the box
            }
        });
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }

    QQueue<int> m_keys;
};
