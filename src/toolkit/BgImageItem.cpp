#include "toolkit/BgImageItem.h"

#include <QGraphicsView>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

bool sameLinearPart(const QTransform &a, const QTransform &b)
{
    return a.type() <= QTransform::TxRotate && b.type() <= QTransform::TxRotate &&
           a.m11() == b.m11() && a.m12() == b.m12() && a.m21() == b.m21() && a.m22() == b.m22();
}

bool isWhole(qreal value)
{
    return std::isfinite(value) && value == std::round(value) && std::abs(value) < 1e9;
}

// Whether a convex quadrilateral holds every pixel of a rectangle whole: each of the pixel
// grid's outer corners lies within it.
bool covers(const QPolygonF &quad, const QRect &rect)
{
    const QPointF corners[] = {QPointF(rect.left(), rect.top()),
                               QPointF(rect.right() + 1, rect.top()),
                               QPointF(rect.left(), rect.bottom() + 1),
                               QPointF(rect.right() + 1, rect.bottom() + 1)};
    for (const QPointF &corner : corners)
        if (!quad.containsPoint(corner, Qt::OddEvenFill))
            return false;
    return true;
}

// The pixel format of what the painter draws into, when it is an image of a format that an
// opaque picture can be copied into row by row; otherwise the usual screen format.
QImage::Format opaqueFormatFor(const QPainter *painter)
{
    const QPaintEngine *engine = painter->paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888_Premultiplied:
            return format;
        default:
            break;
        }
    }
    return QImage::Format_RGB32;
}

// Fills with the colour every device pixel that the rectangle (in the painter's coordinates)
// touches, as the cached picture covers them.
void fillTouchedPixels(QPainter *painter, const QRectF &rect, const QColor &color)
{
    const QTransform toDevice = painter->deviceTransform();
    const QRect pixels = toDevice.mapRect(rect).toAlignedRect();
    painter->save();
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    painter->fillRect(pixels, color);
    painter->restore();
}

} // namespace

BgImageItem::BgImageItem(QGraphicsItem *parent) : QGraphicsItem(parent)
{}

void BgImageItem::setImage(const QImage &image)
{
    prepareGeometryChange();
    m_image = image;
    m_size = image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
    m_cache = QImage();
    update();
}

void BgImageItem::setBackdrop(const QColor &color)
{
    m_backdrop = color;
    m_cache = QImage();
    update();
}

QRectF BgImageItem::boundingRect() const
{
    return {QPointF(0, 0), m_size};
}

QRect BgImageItem::visibleDeviceRect(const QTransform &toDevice, QWidget *widget) const
{
    auto *view = widget ? qobject_cast<QGraphicsView *>(widget->parentWidget()) : nullptr;
    if (!view || view->viewport() != widget || !scene() || view->scene() != scene())
        return {};
    // The viewport's corners through the scene into this item, then into device pixels: an
    // upright rectangle again, however the item is turned.
    const QPolygonF inItem = mapFromScene(view->mapToScene(widget->rect()));
    const QRect viewport = toDevice.map(inItem).boundingRect().toAlignedRect();
    const QRect item = toDevice.mapRect(boundingRect()).toAlignedRect();
    return viewport & item;
}

bool BgImageItem::paintCached(QPainter *painter, QWidget *widget)
{
    if (painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // Unscaled, the photo is copied rather than sampled, and a fractional position is rounded,
    // half away from zero, which a shifted copy would not repeat; that copying is cheap anyway.
    const QTransform toDevice = painter->deviceTransform();
    if (toDevice.type() <= QTransform::TxTranslate || toDevice.type() > QTransform::TxRotate)
        return false;
    const QRect visible = visibleDeviceRect(toDevice, widget);
    if (visible.isEmpty())
        return visible.isNull() ? false : true; // unknown: draw directly; off the screen: nothing

    const QImage::Format format =
        hasBackdrop() ? opaqueFormatFor(painter) : QImage::Format_ARGB32_Premultiplied;
    const bool sameTurn = !m_cache.isNull() && m_cache.format() == format &&
                          sameLinearPart(toDevice, m_cacheTransform);
    const qreal dx = toDevice.dx() - m_cacheTransform.dx();
    const qreal dy = toDevice.dy() - m_cacheTransform.dy();
    QPoint shift;
    bool valid = sameTurn && isWhole(dx) && isWhole(dy);
    if (valid) {
        shift = QPoint(int(dx), int(dy));
        valid = m_cacheRect.translated(shift).contains(visible);
    }
    if (!valid) {
        // While only moving, a margin saves making it again at the next move; while the zoom or
        // the turn change, every frame makes it anew, and only the visible part is worth it.
        QRect rect = visible;
        if (sameTurn) {
            rect = visible.adjusted(-kCacheMargin, -kCacheMargin, kCacheMargin, kCacheMargin) &
                   toDevice.mapRect(boundingRect()).toAlignedRect();
        }
        QImage cache(rect.size(), format);
        if (cache.isNull())
            return false;
        cache.fill(hasBackdrop() ? m_backdrop : QColor(Qt::transparent));
        QPainter cachePainter(&cache);
        cachePainter.setRenderHints(painter->renderHints());
        cachePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        cachePainter.setTransform(toDevice * QTransform::fromTranslate(-rect.x(), -rect.y()));
        cachePainter.drawImage(boundingRect(), m_image);
        cachePainter.end();
        m_cache = cache;
        m_cacheTransform = toDevice;
        m_cacheRect = rect;
        shift = QPoint();
        // When only a strip is painted (the rest of the screen shifted from before), a turned
        // picture made anew may sample a step apart from the old one: the whole screen is
        // painted again from the new picture, so that no seam shows.
        const QPaintEngine *engine = painter->paintEngine();
        const QRegion clip = engine ? engine->systemClip() : QRegion();
        if (toDevice.type() == QTransform::TxRotate && !clip.isEmpty() &&
            !(QRegion(visible) - clip).isEmpty())
            widget->update();
    }

    // Copied one to one: the painter's own transform undone, down to the device pixel.
    const QTransform logicalToDevice = painter->worldTransform().inverted() * toDevice;
    const QTransform deviceToLogical = logicalToDevice.inverted();
    painter->save();
    painter->setWorldTransform(deviceToLogical);
    const QPoint origin = m_cacheRect.topLeft() + shift;
    // Where the photo covers all that shows and has no see-through pixels, or the picture holds
    // its backdrop, copying the picture gives what blending it would, at a fraction of the cost.
    if (hasBackdrop() ||
        (!m_image.hasAlphaChannel() && covers(toDevice.map(boundingRect()), visible)))
        painter->setCompositionMode(QPainter::CompositionMode_Source);
    // Only the parts to paint, each under a clip of its own: under a clip of several
    // rectangles Qt blends every row through a slower path (on its helper threads), where one
    // rectangle lets it copy rows.
    const QPaintEngine *engine = painter->paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    if (clip.rectCount() > 1) {
        const Qt::ClipOperation operation =
            painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
        for (const QRect &part : clip & visible) {
            painter->save();
            painter->setClipRect(part, operation);
            painter->drawImage(QPointF(part.topLeft()), m_cache, QRectF(part.translated(-origin)));
            painter->restore();
        }
    } else {
        painter->drawImage(QPointF(visible.topLeft()), m_cache,
                           QRectF(visible.translated(-origin)));
    }
    painter->restore();
    return true;
}

void BgImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    if (m_image.isNull())
        return;
    if (widget && paintCached(painter, widget))
        return;
    if (hasBackdrop())
        fillTouchedPixels(painter, boundingRect(), m_backdrop);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_image);
}
