#pragma once

#include "KolvarineConfirm.h"

#include <QApplication>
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
