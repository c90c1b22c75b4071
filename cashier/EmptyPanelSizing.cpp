#include "EmptyPanelSizing.h"

#include "AppProperty.h"

#include <QLayout>
#include <QWidget>

void fitEmptyPanel(QWidget *panel, QWidget *layoutHolder, QLayout *layout)
{
    if (AppProperty::maxMinValue != 1)
        return;
    QWidget *parent = panel->parentWidget();
    QWidget *grandparent = parent ? parent->parentWidget() : nullptr;
    if (!grandparent)
        return;
    panel->resize(grandparent->size());
    // setLayout takes the layout off the holder and makes its widgets the panel's children.
    panel->setLayout(layout);
    layoutHolder->hide();
}
