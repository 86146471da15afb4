#pragma once

#include <QRect>
#include <QTransform>

#include <functional>

class QPainter;

// Drawing split along the rectangles of the region a paint event may touch. The raster engine
// copies and fills whole rows under a rectangular clip; under a region of several rectangles
// (what an item that moved leaves: where it was and where it is) it cuts every row into spans
// and hands them to helper threads, which costs more than the pixels. Fills and pictures copied
// pixel for pixel come out the same either way; a turned or scaled picture is sampled along
// each row from where its clip starts, so it may differ by a shade at a few pixels and must be
// drawn unsplit to look exactly as before.
namespace ClipRects {

// Whether a picture of `pictureRatio` pixels per point, drawn with the painter's transform to
// device pixels `toDevice`, lands pixel for pixel (no turn, no scale), so that it may be split.
bool copiesPixelForPixel(const QTransform &toDevice, qreal pictureRatio);

// Calls draw once for each rectangle (in device pixels) of the painter's system clip, with the
// painter also clipped to it; once, unclipped further, when that clip is a single rectangle, is
// empty or cannot be set exactly. The painter's state is as it was at each call and after.
void forEach(QPainter &painter, const std::function<void(const QRect &devicePixels)> &draw);

} // namespace ClipRects
