/*
 * Paints the brush panel's previews from hub values read at each repaint, converting the brush
 * size from pixels to points with the screen scale.
 */
#include "toolkit/PaintToolView.h"

#include "session/AppHub.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewScreen.h"
#include "toolkit/ToolPreview.h"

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
    AppHub *hub = m_hub;
    if (!hub)
        return;
    const qreal scale = ViewScreen::of(this).scale();
    ToolPreview::paint(this, [this, hub, scale](QPainter &p) {
        const QColor brushColor = hub->brushColor().toQColor();
        // The brush size is in pixels; the disc shows it in points.
        ToolPreview::drawSizeDisc(p, m_sizePreviewPoint, double(hub->brushSize()) / scale,
                                  brushColor);

        const QPointF o = m_opacityPreviewPoint;
        // The 66 by 17 backdrop overhangs the 60 by 15 flat-capped stroke by 3 points at each end
        // and by 1 point above and below.
        p.drawImage(QRectF(o.x() - 3.0, o.y() - 8.5, 66.0, 17.0),
                    Images::named("SoftnessBg.png", scale));
        p.setPen(QPen(brushColor, 15.0, Qt::SolidLine, Qt::FlatCap));
        // Opacity is a percentage: 75 draws at 0.75.
        p.setOpacity(hub->opacity() * 0.01);
        p.drawLine(o, QPointF(o.x() + 60.0, o.y()));
    });
}
