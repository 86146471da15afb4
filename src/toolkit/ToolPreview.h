#pragma once

#include <QColor>
#include <QPointF>

#include <functional>

class QPainter;
class QWidget;

// The live previews the brush and eraser panels draw beside their controls: composed in one
// layer at the resolution of the screen the view is on, then drawn at once, so that overlapping
// shapes do not show through one another.
class ToolPreview {
public:
    // Runs draw on a transparent layer of the view's size (in points) and paints the layer.
    static void paint(QWidget *view, const std::function<void(QPainter &)> &draw);
    // A disc of the given diameter in points with a thin dark halo, the size preview of a tool.
    static void drawSizeDisc(QPainter &painter, QPointF centre, double diameter,
                             const QColor &color);
};
