#pragma once

#include "engine/Record.h"

#include <QImage>

#include <vector>

// Replays runs of stroke records (brush and eraser strokes, kept as tiles) onto a layer. The
// target is walked in bands of tile height; each band, copied first from base when one is given,
// stays in cache while every record's tiles in it are applied, so that ten records cost about one
// pass over memory instead of ten. Each pixel still sees the records' operations in record order,
// so the result is bit for bit that of replaying them one after the other, and that of the live
// merge, which runs through the same row loops.
class TileReplay {
public:
    // Brush and eraser strokes: the records replayed here.
    static bool isTileRecord(const Record &record);

    // Replays records (all tile records) onto target, an ARGB32_Premultiplied layer. With a base
    // of the same size, target first becomes a copy of it, band by band as the replay goes.
    static void replay(QImage &target, const QImage *base,
                       const std::vector<const Record *> &records);
};
