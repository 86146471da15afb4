#pragma once

#include <QRectF>

// Whatever shows a canvas: the canvas asks it to redraw the rectangle a drawing call touched.
// Held by the canvas for one call at a time, never owned.
class CanvasRedrawTarget {
public:
    virtual ~CanvasRedrawTarget() = default;

    // rectInPoints: in canvas points.
    virtual void setNeedsDisplayInRect(const QRectF &rectInPoints) = 0;
};
