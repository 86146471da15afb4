#pragma once

#include <QImage>
#include <QVariantMap>

class ImagePickerController;

// The owner's side of a photo picker. The picker does not go away by itself: the delegate
// dismisses it (or replaces it by another screen) in either answer.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;

    // A picture was picked and decoded; editingInfo is empty, as the picker does no editing.
    virtual void imagePickerController(ImagePickerController *picker, const QImage &image,
                                       const QVariantMap &editingInfo) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController *picker) = 0;
};
