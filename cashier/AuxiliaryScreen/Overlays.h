#pragma once

#include <QWidget>

// The customer display's overlays fill the widget they lie over: the sale screen fills the
// customer's monitor, and an overlay drawn for 800 x 480 would leave the rest of a larger
// monitor showing what it should hide.
inline void fillParent(QWidget *overlay, QWidget *backdrop)
{
    QWidget *parent = overlay->parentWidget();
    if (!parent)
        return;
    overlay->setFixedSize(parent->size());
    if (backdrop)
        backdrop->setFixedSize(parent->size());
}
