#pragma once

class QLayout;
class QWidget;

// The empty-result panels keep their designed size in the 1024 x 768 selling window. While
// it is maximised a panel takes its grandparent's size at construction and makes its
// layout its own, so the picture and the sentence follow it. Without a grandparent the
// panel stays as designed.
void fitEmptyPanel(QWidget *panel, QWidget *layoutHolder, QLayout *layout);
