#pragma once

#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "toolkit/BgToolDelegate.h"

#include <QPointer>

class BgImageViewController;
class Button;
class GestureClock;
class PaintingDelegate;
class ToolkitDelegate;

// The background panel: one button opens the photo library, the other removes the painting's
// background. A picked photo opens the background editor, whose accepted picture becomes the
// background. The remove button is enabled only while the painting has a background.
class BgToolViewController : public ViewController,
                             public ImagePickerControllerDelegate,
                             public BgToolDelegate {
    Q_OBJECT
public:
    // The background editor it opens lives by `clock`, which must outlive it.
    explicit BgToolViewController(GestureClock &clock,
                                  const QString &nibName = QStringLiteral("BgToolView"),
                                  QObject *parent = nullptr);
    ~BgToolViewController() override;

    Button *bgBtn() const { return m_bgBtn; }
    Button *noBgBtn() const { return m_noBgBtn; }
    // Made on first use and kept.
    BgImageViewController *bgImageViewController() const { return m_bgImageViewController; }
    // The picker while it is open (or until the next one replaces it).
    ImagePickerController *photoPicker() const { return m_photoPicker; }

    // Not owned; forgotten when the object behind them goes away.
    PaintingDelegate *paintingDelegate() const;
    void setPaintingDelegate(PaintingDelegate *delegate);
    ToolkitDelegate *toolkitDelegate() const;
    void setToolkitDelegate(ToolkitDelegate *delegate);

    // Opens the background editor on the photo.
    // The whole picture of a photo whose stand-in the editor shows (see
    // PictureLoader::asStandIn); the editor keeps where the user moved it. Without a stand-in
    // showing, the picture opens the editor as loadBgPreview() does.
    void showWholeBgImage(const QImage &image);
    void loadBgPreview(const QImage &image);

    // --- ImagePickerControllerDelegate ---
    void imagePickerController(ImagePickerController *picker, const QImage &image,
                               const QVariantMap &editingInfo) override;
    void imagePickerControllerDidCancel(ImagePickerController *picker) override;

    // --- BgToolDelegate; before the view has loaded it changes nothing ---
    void enableNoBg(bool enabled) override;

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;

public slots:
    void loadPhotoPicker();
    void removeBg();

protected:
    void viewDidLoad() override;

private:
    GestureClock *m_clock;
    Button *m_bgBtn = nullptr;
    Button *m_noBgBtn = nullptr;
    BgImageViewController *m_bgImageViewController = nullptr;
    QPointer<ImagePickerController> m_photoPicker;
    WeakDelegate<PaintingDelegate> m_paintingDelegate;
    WeakDelegate<ToolkitDelegate> m_toolkitDelegate;
};
