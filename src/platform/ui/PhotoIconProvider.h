#pragma once

#include <QFileIconProvider>

// The photo picker's icons: a picture file shows a thumbnail of itself, decoded with the
// platform's limits (a file that cannot be used keeps the ordinary file icon); folders and other
// files keep the desktop's icons. The file dialog asks for icons from a thread of its own, so the
// picker's window stays responsive while a folder of large photos is read.
class PhotoIconProvider : public QFileIconProvider {
public:
    static constexpr int ThumbnailSide = 96;

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
};
