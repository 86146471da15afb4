/*
 * Paints the eraser panel's size preview from values read from the hub at each repaint.
 */
#include "toolkit/EraseToolView.h"

#include "session/AppHub.h"
#include "toolkit/ToolPreview.h"

#include <QPainter>

EraseToolView::EraseToolView(QWidget *parent) : QWidget(parent)
{
    initPreviewPoints();
}

void EraseToolView::initPreviewPoints()
{
    // For a 320-point-wide view the disc centre lies at x = (320 - 213) / 2 + 213 = 266.5.
    m_sizePreviewPoint = QPointF((width() - 213) * 0.5 + 213, 77.0);
}

void EraseToolView::paintEvent(QPaintEvent *)
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    // Eraser sizes are points already: no division by the scale.
    ToolPreview::paint(this, [this, hub](QPainter &p) {
        ToolPreview::drawSizeDisc(p, m_sizePreviewPoint, double(hub->eraserSize()), Qt::white);
    });
}
