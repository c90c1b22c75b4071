#pragma once

#include <QWidget>

// The settings pages and their dialogs reach the settings window through fixed steps up
// the parent chain (content area, panel, backdrop). Outside that nesting a step may not
// exist: the answer is then null and the caller does without.
inline QWidget *ancestorOf(QWidget *widget, int levels)
{
    for (int i = 0; i < levels && widget; ++i)
        widget = widget->parentWidget();
    return widget;
}
