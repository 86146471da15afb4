#pragma once

// Receives the tap on a thumbnail of the gallery list: open the entry whose name is the decimal
// text of the number.
class GalleryViewDelegate {
public:
    virtual ~GalleryViewDelegate() = default;
    virtual void loadPainting(int name) = 0;
};
