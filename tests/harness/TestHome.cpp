#include "TestHome.h"

#include "AppProperty.h"
#include "LogicDataDBHelper.h"
#include "ProcessControl.h"
#include "SysDataDBHelper.h"

#include <QDir>

TestHome::TestHome()
{
    AppProperty::resetToDefaults();
    AppProperty::HomeDir = m_dir.path();
    QDir(m_dir.path()).mkpath(QStringLiteral("assets"));
    ProcessControl::setRestartHook([this] { ++m_restarts; });
}

TestHome::~TestHome()
{
    ProcessControl::setRestartHook({});
    SysDataDBHelper::cleanDB();
    LogicDataDBHelper::cleanDB();
}

QString TestHome::filePath(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}
