#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// The messages logged while it lives, debug lines included (ctest switches them off):
//
//   LogCapture log;
//   form.readBossNameFromFile();
//   QVERIFY(log.contains("can not find file!"));
//
// The print thread, the sending round and the request pool log while the window's thread
// does, so every line goes in and every read comes out under one lock.
class LogCapture
{
public:
    LogCapture()
    {
        {
            std::lock_guard<std::mutex> lock(store().mutex);
            store().lines.clear();
        }
        m_filter = QLoggingCategory::installFilter(
            [](QLoggingCategory *category) { category->setEnabled(QtDebugMsg, true); });
        m_handler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
            std::lock_guard<std::mutex> lock(store().mutex);
            store().lines.append(msg);
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_handler);
        QLoggingCategory::installFilter(m_filter);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every line logged so far.
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(store().mutex);
        return store().lines;
    }
    // Every line logged so far that contains text.
    QStringList matching(const QString &text) const { return lines().filter(text); }
    bool contains(const QString &text) const { return !matching(text).isEmpty(); }

private:
    struct Store {
        std::mutex mutex;
        QStringList lines;
    };
    // Never destroyed: a thread still logging while the program exits finds it in place.
    static Store &store()
    {
        static Store *all = new Store;
        return *all;
    }
    QLoggingCategory::CategoryFilter m_filter = nullptr;
    QtMessageHandler m_handler = nullptr;
};
