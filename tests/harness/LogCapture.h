#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

// The messages logged while it lives, debug lines included (ctest switches them off):
//
//   LogCapture log;
//   form.readBossNameFromFile();
//   QVERIFY(log.contains("can not find file!"));
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        m_filter = QLoggingCategory::installFilter(
            [](QLoggingCategory *category) { category->setEnabled(QtDebugMsg, true); });
        m_handler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { lines().append(msg); });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_handler);
        QLoggingCategory::installFilter(m_filter);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every line logged so far that contains text.
    QStringList matching(const QString &text) const { return lines().filter(text); }
    bool contains(const QString &text) const { return !matching(text).isEmpty(); }

private:
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    QLoggingCategory::CategoryFilter m_filter = nullptr;
    QtMessageHandler m_handler = nullptr;
};
