#pragma once

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPoint>
#include <QSize>

// A drop shadow that is blurred once per size instead of on every paint.
//
// Qt's drop shadow renders its widget into a pixmap and blurs the whole of it whenever any
// part of the widget is painted, also when only something underneath it repaints: a help
// page laid over the selling window made every scan below it pay for a blur of the window.
// The shadow depends only on the widget's outline (its alpha), the blur, the colour and the
// offset, so this effect keeps the blurred shadow Qt's own filter made and paints it again
// while the widget's size, pixel ratio and the shadow's parameters stay the same. What is
// drawn is exactly what QGraphicsDropShadowEffect draws: the same shadow image, then the
// widget at the same place.
//
// The shadow is not remade when only the widget's content changes: the windows that carry
// it keep their outline (opaque panels and keys with fixed rounded corners).
class CachedDropShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    explicit CachedDropShadow(QObject *parent = nullptr);

    // How many times the shadow was blurred; for benchmarks and tests.
    int blurCount() const { return blurs; }

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    bool makeShadow(const QPixmap &source, const QPoint &at);
    void forget();

    QImage shadow;          // the blurred, coloured shadow as Qt's filter painted it
    QPoint shadowOffset;    // where it lies against the source pixmap's top left
    QSize sourceSize;       // the source pixmap it was made for
    qreal sourceRatio = 0;
    int blurs = 0;
};
