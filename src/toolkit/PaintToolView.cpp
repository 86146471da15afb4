#include "toolkit/PaintToolView.h"

#include "interfaces/AppHub.h"
#include "platform/MainScreen.h"
#include "platform/ui/Images.h"

#include <QPainter>

PaintToolView::PaintToolView(QWidget *parent) : QWidget(parent)
{
    initPreviewPoints();
}

void PaintToolView::initPreviewPoints()
{
    m_sizePreviewPoint = QPointF((width() - 260) * 0.5 + 260, 45.0);
    m_opacityPreviewPoint = QPointF(254.0, 104.0);
}

void PaintToolView::paintEvent(QPaintEvent *)
{
    AppHub *hub = AppHub::shared();
    if (!hub)
        return;
    // The whole preview is composed in one layer at the screen's resolution, then drawn at once.
    const qreal scale = MainScreen::scale();
    QImage layer(size() * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor brushColor = hub->brushColor().toQColor();

        // The brush size is in pixels; the disc shows it in points.
        const double d = double(hub->brushSize()) / scale;
        const QPointF c = m_sizePreviewPoint;
        p.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
        p.drawEllipse(c, (d + 2.0) / 2.0, (d + 2.0) / 2.0);
        p.setBrush(brushColor);
        p.drawEllipse(c, d / 2.0, d / 2.0);

        const QPointF o = m_opacityPreviewPoint;
        p.drawImage(QRectF(o.x() - 3.0, o.y() - 8.5, 66.0, 17.0), Images::named("SoftnessBg.png"));
        p.save();
        p.setPen(QPen(brushColor, 15.0, Qt::SolidLine, Qt::FlatCap));
        p.setOpacity(hub->opacity() * 0.01);
        p.drawLine(o, QPointF(o.x() + 60.0, o.y()));
        p.restore();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}
