/*
 * Draws a held QImage scaled to fit the requested size, keeping its aspect ratio and centred in
 * the rectangle. pixmap renders through paint, and actualSize sets the drawn size for both.
 */
#include "platform/ui/ImageIconEngine.h"

#include <QPainter>
#include <QPixmap>

ImageIconEngine::ImageIconEngine(QImage image) : m_image(std::move(image)) {}

void ImageIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                            QIcon::State state)
{
    const QSize size = actualSize(rect.size(), mode, state);
    // Centres the fitted image. Example: a 200x100 image in a 100x60 rect becomes 100x50, drawn at
    // y+5.
    const QRect target(rect.x() + (rect.width() - size.width()) / 2,
                       rect.y() + (rect.height() - size.height()) / 2, size.width(),
                       size.height());
    // Save and restore leave the caller's painter as it was after the hint and opacity changes.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the disabled mode looks different, at half opacity; other modes and both states draw
    // the same image.
    if (mode == QIcon::Disabled)
        painter->setOpacity(0.5);
    painter->drawImage(target, m_image);
    painter->restore();
}

QPixmap ImageIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pixmap(size);
    // Transparent fill so the margins left by aspect-ratio fitting show through. An empty size
    // skips painting, which needs a valid device.
    pixmap.fill(Qt::transparent);
    if (!size.isEmpty()) {
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    return pixmap;
}

QSize ImageIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // A null image has no size, so nothing is drawn.
    if (m_image.isNull())
        return {};
    return m_image.size().scaled(size, Qt::KeepAspectRatio);
}

QIconEngine *ImageIconEngine::clone() const
{
    return new ImageIconEngine(m_image);
}
