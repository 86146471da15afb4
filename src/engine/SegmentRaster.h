#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>

// Rasterises the round-capped segments of a stroke in progress into the brush layer or the
// eraser mask. Each segment's coverage is merged into the layer by per-pixel maximum, not drawn
// over it: the layer then holds the union of the segments' shapes anti-aliased once, and the
// partial coverage of two round caps at a joint does not add up to a darker bead on the edge.
// This holds because such a layer carries one colour (or black) for the whole stroke.
class SegmentRaster {
public:
    // Merges the segment from `from` to `to` (device pixels of image, pixel centres at + 0.5),
    // `width` device pixels wide with round caps, into image (ARGB32_Premultiplied): each pixel
    // becomes the byte-wise maximum of itself and colour (premultiplied, at full coverage) times
    // the segment's coverage there. A segment of no length is the disc its caps make.
    static void maxSegment(QImage &image, QPointF from, QPointF to, qreal width,
                           std::uint32_t colour);
};
