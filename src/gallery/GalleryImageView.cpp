/*
 * Holds one image and a rotation, and repaints on any change to either. paintEvent draws the image
 * about the widget's centre, fitted into the box that the turned image occupies.
 */
#include "gallery/GalleryImageView.h"

#include <QPainter>

#include <cmath>

GalleryImageView::GalleryImageView(QWidget *parent) : QWidget(parent)
{}

void GalleryImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void GalleryImageView::setRotation(double radians)
{
    m_rotation = radians;
    update();
}

void GalleryImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_rotation * 180.0 / M_PI);
    // Turned a quarter, the picture has the view's sides the other way round.
    const bool quarter = std::fmod(std::abs(m_rotation) + M_PI / 4, M_PI) > M_PI / 2;
    const QSizeF box = quarter ? QSizeF(height(), width()) : QSizeF(width(), height());
    const QSizeF size =
        (QSizeF(m_image.size()) / m_image.devicePixelRatio()).scaled(box, Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), m_image);
}
