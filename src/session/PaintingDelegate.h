#pragma once

#include "platform/PhotoLibrary.h"
#include "platform/Result.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>

// The painting screen as the toolkit's panels see it.
class PaintingDelegate {
public:
    virtual ~PaintingDelegate() = default;

    virtual void newVorla() = 0;
    virtual void resetBgImageWithImage(const QImage &image) = 0;
    // Fail when the picture could not be saved.
    virtual Result<> saveToCameraRoll() = 0;
    virtual Result<> saveToGallery() = 0;
    // The same saves with the encoding and the writing beside the window: ended is called on
    // the window's thread when the save has ended (at once where the screen saves in place).
    using SaveDone = std::function<void(const Result<> &)>;
    virtual void saveToCameraRollInBackground(SaveDone ended) { ended(saveToCameraRoll()); }
    virtual void saveToGalleryInBackground(SaveDone ended) { ended(saveToGallery()); }
    // A picture another screen shows (taken by the caller, already a copy of its own) into the
    // photo library, by the same way as the painting's own saves: where the screen saves beside
    // the window, the app's end waits for it as for them, so that no file is cut short.
    virtual void savePictureToCameraRollInBackground(const QImage &picture, SaveDone ended)
    {
        const Result<QString> saved = PhotoLibrary::save(picture);
        ended(saved ? Result<>() : Result<>(fail(saved.error())));
    }
    virtual QImage getCanvasImageWithBg() = 0;
    virtual QPointF contentOffsetForScrollView() const = 0;
    virtual float scaleForScrollView() const = 0;
    virtual void drawStampView(const QImage &image, float scale, QPointF at) = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void updateUndoRedoState(bool newAction) = 0;
    virtual void resetScrollView(bool animated) = 0;
    virtual QImage getThumbImage() = 0;
    // The toolkit's tool (a UserAction) for the strokes and taps to come.
    virtual void updateUserAction(int action) { static_cast<void>(action); }
    // A painting from the gallery, with its background picture, in place of the current one.
    virtual void resetPaintingWithImage(const QImage &picture, const QImage &background)
    {
        static_cast<void>(picture);
        static_cast<void>(background);
    }
};
