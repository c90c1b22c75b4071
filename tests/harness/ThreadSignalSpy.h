#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QTest>
#include <QVariant>

// A signal spy for a signal sent from another thread (a print thread, a download). QSignalSpy
// connects directly: it would append on the sending thread while the test reads the list on
// its own. This one is reached through the test thread's event queue, so the list is only
// ever touched there. Used as QSignalSpy is: size(), first(), wait().
class ThreadSignalSpy : public QObject, public QList<QVariantList>
{
public:
    template <typename Sender, typename Signal>
    ThreadSignalSpy(const Sender *sender, Signal signal)
    {
        const QMetaMethod method = QMetaMethod::fromSignal(signal);
        for (int i = 0; i < method.parameterCount(); ++i)
            m_types << method.parameterType(i);
        QMetaObject::connect(sender, method.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                             Qt::QueuedConnection);
    }

    // True once a signal more than there were at the call has arrived.
    bool wait(int timeoutMs = 5000)
    {
        const int before = size();
        return QTest::qWaitFor([&] { return size() > before; }, timeoutMs);
    }

    // Takes in what the sender's thread has sent so far (once that thread has ended, all of
    // it), running nothing else the test's thread has queued, such as a message box.
    void collect() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override
    {
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0)
            return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0) {
                QVariantList values;
                for (int i = 0; i < m_types.size(); ++i)
                    values << QVariant(m_types.at(i), arguments[i + 1]);
                append(values);
            }
            --id;
        }
        return id;
    }

private:
    QList<int> m_types;
};
