/*
 * Creates images sized in points whose device pixel ratio is the scale, and paints a widget, a
 * region of a scene or a single item tree onto them. Each render function starts from createImage.
 * It returns that image unpainted when the size or scale gives a null image or when its target is
 * null. renderItem paints through paintTree, which applies the scene's stacking, transform and
 * opacity rules to one subtree alone.
 */
#include "platform/ui/ViewRenderer.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

#include <cmath>

namespace {

// Paints an item, then its children in stacking order (those stacked behind it first), each
// through its own transform and opacity, the way the scene would.
void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &toImage, qreal opacity)
{
    const QList<QGraphicsItem *> children = item->childItems(); // in stacking order
    auto paintChildren = [&](bool behind) {
        for (QGraphicsItem *child : children) {
            // Children with negative z or ItemStacksBehindParent go in the first pass, before the
            // parent; all others go in the second pass, after it.
            const bool isBehind = child->zValue() < 0.0 ||
                                  (child->flags() & QGraphicsItem::ItemStacksBehindParent);
            if (isBehind != behind || !child->isVisible())
                continue;
            const bool ownOpacity = child->flags() & QGraphicsItem::ItemIgnoresParentOpacity;
            // Opacity multiplies down the tree unless the child ignores its parent's. For example,
            // 0.5 over 0.5 paints at 0.25.
            const qreal childOpacity = ownOpacity ? child->opacity() : opacity * child->opacity();
            // itemTransform(item) maps child coordinates to the parent's, and composing it with
            // toImage maps them straight to the image.
            paintTree(painter, child, child->itemTransform(item) * toImage, childOpacity);
        }
    };
    paintChildren(true);
    painter->save();
    painter->setTransform(toImage);
    painter->setOpacity(opacity);
    QStyleOptionGraphicsItem option;
    // The whole bounding rectangle counts as exposed, so the item paints everything it has; no
    // widget is passed.
    option.exposedRect = item->boundingRect();
    option.rect = option.exposedRect.toAlignedRect();
    item->paint(painter, &option, nullptr);
    painter->restore();
    paintChildren(false);
}

} // namespace

QImage ViewRenderer::createImage(QSizeF size, qreal scale, bool opaque)
{
    if (scale <= 0.0 || size.isEmpty())
        return QImage();
    // Rounded up, with a little slack so that 72 x 2.0000001 stays 144.
    const int width = int(std::ceil(size.width() * scale - 1e-6));
    const int height = int(std::ceil(size.height() * scale - 1e-6));
    QImage image(width, height,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A size too large to allocate gives a null image, which is returned unfilled.
    if (image.isNull())
        return image;
    // Set before any painter exists, so painters on this image work in points.
    image.setDevicePixelRatio(scale);
    image.fill(opaque ? Qt::white : Qt::transparent);
    return image;
}

QImage ViewRenderer::renderView(QWidget *view, QSizeF size, qreal scale)
{
    QImage image = createImage(size, scale);
    if (image.isNull() || !view)
        return image;
    QPainter painter(&image);
    // Without DrawWindowBackground only backgrounds the widgets paint themselves appear; QPoint()
    // puts the widget's top-left at the image origin.
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage ViewRenderer::renderView(QWidget *view, qreal scale)
{
    // The image size comes from the widget's current size.
    return view ? renderView(view, QSizeF(view->size()), scale) : QImage();
}

QImage ViewRenderer::renderScene(QGraphicsScene *scene, QRectF source, QSizeF size, qreal scale)
{
    QImage image = createImage(size, scale);
    if (image.isNull() || !scene)
        return image;
    QPainter painter(&image);
    // The target is the whole image in points, and IgnoreAspectRatio lets the source stretch
    // unevenly to fill it.
    scene->render(&painter, QRectF(QPointF(), size), source, Qt::IgnoreAspectRatio);
    return image;
}

QImage ViewRenderer::renderItem(QGraphicsItem *item, QSizeF size, qreal scale)
{
    QImage image = createImage(size, scale);
    if (image.isNull() || !item)
        return image;
    QPainter painter(&image);
    // An identity transform, so the item's own position, scale and rotation are left out; the tree
    // starts from the item's own opacity.
    paintTree(&painter, item, QTransform(), item->opacity());
    return image;
}
