#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QGraphicsItem;
class QGraphicsScene;
class QWidget;

// Pictures of views, like the phone's image contexts: images measured in points whose
// devicePixelRatio is the scale, so a QPainter on them draws in points at full resolution.
class ViewRenderer {
public:
    // A transparent image of `size` points at `scale` (pixels = points x scale, rounded up).
    static QImage createImage(QSizeF size, qreal scale, bool opaque = false);

    // The widget and its children, as shown (backgrounds that the widgets fill themselves
    // included), with the widget's top-left at the image's; transparent where nothing is drawn.
    // The widget need not be on screen.
    static QImage renderView(QWidget *view, QSizeF size, qreal scale);
    static QImage renderView(QWidget *view, qreal scale);

    // The `source` rectangle of a scene, in scene coordinates, stretched onto an image of `size`
    // points at `scale`.
    static QImage renderScene(QGraphicsScene *scene, QRectF source, QSizeF size, qreal scale);

    // One item and its visible children alone, in the item's own coordinates (its position and
    // zoom ignored, its (0, 0) at the image's top-left), whatever else lies in its scene.
    static QImage renderItem(QGraphicsItem *item, QSizeF size, qreal scale);
};
