#pragma once

#include "DialogDriver.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QStringList>
#include <QUrl>
#include <functional>

// Answers Common's message boxes in tests and keeps every text they were asked to show.
// Unqueued alerts answer 1 (acknowledged); unqueued questions answer 1 (first button).
class ScriptedDialogs : public DialogDriver
{
public:
    ScriptedDialogs();      // installs itself
    ~ScriptedDialogs() override;

    void queueAlertAnswer(int answer) { m_alertAnswers.enqueue(answer); }
    void queueConfirmAnswer(int answer) { m_confirmAnswers.enqueue(answer); }

    QList<QPair<int, QString>> banners;   // kind, text
    QStringList alerts;
    QStringList confirms;
    QList<QUrl> openedUrls;
    // Called with every text as it is shown (notice, alert or question), while the state it
    // speaks of is still there to be looked at.
    std::function<void(const QString &text)> watch;

    bool hasBanner(int kind, const QString &text) const;
    // Whether a notice of that kind began so (the words before what the cause says).
    bool hasBannerStarting(int kind, const QString &start) const;
    void clear();

    void banner(int kind, const QString &text, QWidget *parent) override;
    int alert(const QString &text) override;
    int confirm(const QString &text, const QString &yesText, const QString &noText) override;
    void openWeb(const QUrl &url) override;

private:
    QQueue<int> m_alertAnswers;
    QQueue<int> m_confirmAnswers;
};
