#include "AuxiliaryScreen/CounterScreens.h"

#include <QGuiApplication>
#include <QScreen>

QVector<CounterScreens::Monitor> &CounterScreens::standIns()
{
    static QVector<Monitor> monitors;
    return monitors;
}

bool CounterScreens::standingIn()
{
    return !standIns().isEmpty();
}

int CounterScreens::count()
{
    if (!standIns().isEmpty())
        return standIns().size();
    return QGuiApplication::screens().size();
}

QRect CounterScreens::geometry(int index)
{
    if (!standIns().isEmpty())
        return index >= 0 && index < standIns().size() ? standIns().at(index).geometry : QRect();
    QScreen *platformScreen = screen(index);
    return platformScreen ? platformScreen->geometry() : QRect();
}

QRect CounterScreens::availableGeometry(int index)
{
    if (!standIns().isEmpty())
        return index >= 0 && index < standIns().size() ? standIns().at(index).available : QRect();
    QScreen *platformScreen = screen(index);
    return platformScreen ? platformScreen->availableGeometry() : QRect();
}

QScreen *CounterScreens::screen(int index)
{
    if (!standIns().isEmpty())
        return index >= 0 && index < standIns().size() ? standIns().at(index).screen : nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}
