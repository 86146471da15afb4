#pragma once

#include "ToolkitFixture.h"

#include "ManualGestureClock.h"

#include "engine/CanvasEditorDelegate.h"

#include <QImage>
#include <QTemporaryDir>

class BgImageViewController;
class BgToolViewController;
class ImagePickerController;

// Stands for the application where the canvas reports to it: feeds the backup back when the
// canvas makes its layers, as the application does.
class RestoringDelegate : public CanvasEditorDelegate {
public:
    void updateButtonsWithUndoEnabled(bool, bool) override {}
    void restorePainting() override;

    PaintingViewController *painting = nullptr;
    int restores = 0;
};

// The toolkit over a real painting screen, each the other's delegate as at launch, with a photo
// library and a documents folder of their own and the gesture clock in the test's hands.
class BackgroundFixture : public ToolkitFixture {
protected:
    BackgroundFixture() { screenClock = &clock; }
    void SetUp() override;
    void TearDown() override;

    // The window on a screen of this height; the painting screen restores the backup in the
    // documents folder when its canvas first draws.
    void build(int screenHeight = 480);
    // Closes everything, as quitting the app does (the backup is written first).
    void quit();

    BgToolViewController *panel() const;
    ImagePickerController *picker() const;
    BgImageViewController *editor() const;
    QWidget *editorViewport() const;

    // The background tab with a finger, then the panel's photo button.
    void openPanel();
    ImagePickerController *openPicker();
    // A picture file in the photo library.
    QString writePhoto(const QString &name, const QImage &image);
    QString writePhotoBytes(const QString &name, const QByteArray &bytes);
    // Opens the editor on the photo through the panel and the picker.
    BgImageViewController *openEditorWith(const QImage &photo);

    // One finger (touches on the editor's viewport) from one point to another.
    void fingerDrag(QPointF from, QPointF to);
    // A wheel notch on the editor's viewport at a point.
    bool wheel(QPointF at, int notches, Qt::KeyboardModifiers modifiers);
    // Two fingers turning about the first, which rests at `centre`, by the angle.
    void turnFingers(QPointF centre, double degrees);

    static QImage filled(QSize size, QColor color);

    ManualGestureClock clock;
    QTemporaryDir photos;
    RestoringDelegate restorer;
};
