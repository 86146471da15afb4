#include "platform/ui/ViewRenderer.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

#include <cmath>

QImage ViewRenderer::createImage(QSizeF size, qreal scale, bool opaque)
{
    if (scale <= 0.0 || size.isEmpty())
        return QImage();
    // Rounded up, with a little slack so that 72 x 2.0000001 stays 144.
    const int width = int(std::ceil(size.width() * scale - 1e-6));
    const int height = int(std::ceil(size.height() * scale - 1e-6));
    QImage image(width, height,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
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
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage ViewRenderer::renderView(QWidget *view, qreal scale)
{
    return view ? renderView(view, QSizeF(view->size()), scale) : QImage();
}

QImage ViewRenderer::renderScene(QGraphicsScene *scene, QRectF source, QSizeF size, qreal scale)
{
    QImage image = createImage(size, scale);
    if (image.isNull() || !scene)
        return image;
    QPainter painter(&image);
    scene->render(&painter, QRectF(QPointF(), size), source, Qt::IgnoreAspectRatio);
    return image;
}
