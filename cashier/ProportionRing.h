#pragma once

#include <QColor>
#include <QWidget>

// Up to five non-negative amounts as coloured arcs of one ring: a full circle (type 1) or
// its upper half (type 2). Built once with its values at its parent's size; paints itself.
class ProportionRing : public QWidget
{
    Q_OBJECT

public:
    ProportionRing(QWidget *parent, int type, double value1, double value2, double value3,
                   double value4, double value5);

    // Geometry and angles, computed without a widget (the constructor uses them).
    struct Geometry {
        int arcX = 0;
        int arcY = 0;
        double diameter = 0;
        double penWidth = 0;
    };
    static Geometry geometryFor(int type, int width, int height);
    // Spans in sixteenths of a degree; the fifth takes what the first four leave.
    static void anglesFor(double fullAngle, const double values[5], double spans[5], double starts[5]);
    static bool isEmptyRing(const double values[5]);

    int ringType = 1;
    double fullAngle = 360;
    int ringWidth = 400;
    int ringHeight = 300;
    int arcX = 0;
    int arcY = 0;
    double diameter = 0;
    double penWidth = 0;
    double total = 0;
    double spans[5] = {0, 0, 0, 0, 0};
    double starts[5] = {0, 0, 0, 0, 0};
    QColor colours[6];
    bool emptyRing = true;

protected:
    void paintEvent(QPaintEvent *event) override;
};
