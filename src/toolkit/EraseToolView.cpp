#include "toolkit/EraseToolView.h"

#include "interfaces/AppHub.h"
#include "platform/MainScreen.h"

#include <QPainter>

EraseToolView::EraseToolView(QWidget *parent) : QWidget(parent)
{
    initPreviewPoints();
}

void EraseToolView::initPreviewPoints()
{
    m_sizePreviewPoint = QPointF((width() - 213) * 0.5 + 213, 77.0);
}

void EraseToolView::paintEvent(QPaintEvent *)
{
    AppHub *hub = AppHub::shared();
    if (!hub)
        return;
    const qreal scale = MainScreen::scale();
    QImage layer(size() * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Eraser sizes are points already: no division by the scale.
        const double e = double(hub->eraserSize());
        const QPointF c = m_sizePreviewPoint;
        p.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
        p.drawEllipse(c, (e + 2.0) / 2.0, (e + 2.0) / 2.0);
        p.setBrush(Qt::white);
        p.drawEllipse(c, e / 2.0, e / 2.0);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}
