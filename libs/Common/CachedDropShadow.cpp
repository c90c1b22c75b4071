#include "CachedDropShadow.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

namespace {

// A painter's target that keeps the first picture drawn on it and nothing else. Qt's drop
// shadow paints its blurred shadow as one image and then the widget as a pixmap; painting
// it onto this device hands over the shadow without a second copy of its arithmetic.
class ShadowCatcher : public QPaintDevice
{
public:
    QImage image;
    QPointF at;
    bool caught = false;

    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1 << 15;
        case PdmWidthMM:
        case PdmHeightMM:
            return (1 << 15) * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(ShadowCatcher *owner) : QPaintEngine(AllFeatures), owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &target, const QImage &image, const QRectF &,
                       Qt::ImageConversionFlags) override
        {
            if (owner->caught)
                return;
            owner->image = image;
            owner->at = target.topLeft();
            owner->caught = true;
        }
        Type type() const override { return User; }

    private:
        ShadowCatcher *owner;
    };
    mutable Engine engine{this};
};

} // namespace

CachedDropShadow::CachedDropShadow(QObject *parent) : QGraphicsDropShadowEffect(parent)
{
    connect(this, &QGraphicsDropShadowEffect::blurRadiusChanged, this, &CachedDropShadow::forget);
    connect(this, &QGraphicsDropShadowEffect::colorChanged, this, &CachedDropShadow::forget);
    connect(this, &QGraphicsDropShadowEffect::offsetChanged, this, &CachedDropShadow::forget);
}

void CachedDropShadow::forget()
{
    shadow = QImage();
    sourceSize = QSize();
}

void CachedDropShadow::sourceChanged(ChangeFlags flags)
{
    if (flags & (SourceAttached | SourceDetached | SourceBoundingRectChanged))
        forget();
    QGraphicsDropShadowEffect::sourceChanged(flags);
}

bool CachedDropShadow::makeShadow(const QPixmap &source, const QPoint &at)
{
    // Qt's own drop shadow, painted once onto a device that keeps only its shadow image.
    ShadowCatcher catcher;
    QPainter recorder(&catcher);
    QGraphicsDropShadowEffect::draw(&recorder);
    recorder.end();
    if (!catcher.caught)
        return false;
    shadow = catcher.image;
    shadowOffset = catcher.at.toPoint() - at;
    sourceSize = source.size();
    sourceRatio = source.devicePixelRatioF();
    ++blurs;
    return true;
}

void CachedDropShadow::draw(QPainter *painter)
{
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    // The widget in device pixels, as Qt's drop shadow takes it (no scaling of the pixmap).
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    if (shadow.isNull() || source.size() != sourceSize || source.devicePixelRatioF() != sourceRatio) {
        if (!makeShadow(source, at)) {
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
    }
    const QTransform kept = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(QPointF(at + shadowOffset), shadow);
    painter->drawPixmap(QPointF(at), source, QRectF());
    painter->setWorldTransform(kept);
}
