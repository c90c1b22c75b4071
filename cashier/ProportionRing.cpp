#include "ProportionRing.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

ProportionRing::ProportionRing(QWidget *parent, int type, double value1, double value2, double value3,
                               double value4, double value5)
    : QWidget(parent)
{
    if (parent) {
        ringWidth = parent->width();
        ringHeight = parent->height();
    }
    ringType = type == 2 ? 2 : 1;
    fullAngle = ringType == 2 ? 180 : 360;
    resize(ringWidth, ringHeight);

    const Geometry g = geometryFor(ringType, ringWidth, ringHeight);
    arcX = g.arcX;
    arcY = g.arcY;
    diameter = g.diameter;
    penWidth = g.penWidth;

    const double values[5] = {value1, value2, value3, value4, value5};
    total = value1 + value2 + value3 + value4 + value5;
    emptyRing = isEmptyRing(values);
    if (!emptyRing)
        anglesFor(fullAngle, values, spans, starts);

    colours[0] = QColor(80, 164, 236);
    colours[1] = QColor(245, 224, 167);
    colours[2] = QColor(255, 102, 102);
    colours[3] = QColor(236, 153, 80);
    colours[4] = QColor(90, 202, 164);
    colours[5] = QColor(100, 149, 237);
}

ProportionRing::Geometry ProportionRing::geometryFor(int type, int width, int height)
{
    Geometry g;
    const int m = std::min(width, height);
    if (type == 2) {
        g.penWidth = m / 7;
        if (2 * height > width) {
            g.diameter = width - g.penWidth;
            g.arcX = static_cast<int>(g.penWidth * 0.5);
            g.arcY = static_cast<int>(height - 0.5 * g.diameter);
        } else {
            g.diameter = 2 * (height - 0.5 * g.penWidth);
            g.arcX = static_cast<int>(0.5 * (width - g.diameter));
            g.arcY = static_cast<int>(g.penWidth * 0.5);
        }
    } else {
        g.penWidth = m / 10;
        g.diameter = m - 2 * g.penWidth;
        g.arcX = static_cast<int>((width - g.diameter) * 0.5);
        g.arcY = static_cast<int>((height - g.diameter) * 0.5);
    }
    return g;
}

bool ProportionRing::isEmptyRing(const double values[5])
{
    bool allZero = true;
    for (int k = 0; k < 5; ++k) {
        if (values[k] < 0)
            return true;
        if (values[k] != 0)
            allZero = false;
    }
    return allZero;
}

void ProportionRing::anglesFor(double fullAngle, const double values[5], double spans[5], double starts[5])
{
    const double a = fullAngle * 16;
    const double sum = values[0] + values[1] + values[2] + values[3] + values[4];
    for (int k = 0; k < 4; ++k)
        spans[k] = values[k] * a / sum;
    spans[4] = a - spans[0] - spans[1] - spans[2] - spans[3];
    starts[0] = 0;
    for (int k = 1; k < 5; ++k)
        starts[k] = starts[k - 1] + spans[k - 1];
}

void ProportionRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect square(arcX, arcY, static_cast<int>(diameter), static_cast<int>(diameter));
    if (emptyRing) {
        QPen pen(colours[5], 5, Qt::DashLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawArc(square, 0, static_cast<int>(fullAngle * 16));
        return;
    }
    for (int k = 0; k < 5; ++k) {
        QPen pen(colours[k], static_cast<int>(penWidth), Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawArc(square, static_cast<int>(starts[k]), static_cast<int>(spans[k]));
    }
}
