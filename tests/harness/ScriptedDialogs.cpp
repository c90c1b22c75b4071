#include "ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    DialogDriver::install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    DialogDriver::install(nullptr);
}

bool ScriptedDialogs::hasBanner(int kind, const QString &text) const
{
    return banners.contains(qMakePair(kind, text));
}

bool ScriptedDialogs::hasBannerStarting(int kind, const QString &start) const
{
    for (const auto &banner : banners)
        if (banner.first == kind && banner.second.startsWith(start))
            return true;
    return false;
}

void ScriptedDialogs::clear()
{
    banners.clear();
    alerts.clear();
    confirms.clear();
    openedUrls.clear();
    m_alertAnswers.clear();
    m_confirmAnswers.clear();
}

void ScriptedDialogs::banner(int kind, const QString &text, QWidget *)
{
    banners << qMakePair(kind, text);
    if (watch)
        watch(text);
}

int ScriptedDialogs::alert(const QString &text)
{
    alerts << text;
    if (watch)
        watch(text);
    return m_alertAnswers.isEmpty() ? 1 : m_alertAnswers.dequeue();
}

int ScriptedDialogs::confirm(const QString &text, const QString &, const QString &)
{
    confirms << text;
    if (watch)
        watch(text);
    return m_confirmAnswers.isEmpty() ? 1 : m_confirmAnswers.dequeue();
}

void ScriptedDialogs::openWeb(const QUrl &url)
{
    openedUrls << url;
}
