#include "toolkit/BgToolViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ViewLoader.h"
#include "session/PaintingDelegate.h"
#include "session/ToolkitDelegate.h"
#include "toolkit/BgImageViewController.h"

BgToolViewController::BgToolViewController(GestureClock &clock, const QString &nibName,
                                           QObject *parent)
    : ViewController(nibName, parent), m_clock(&clock)
{
    // Lets the view loader build the panel's Button items from the interface file.
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

BgToolViewController::~BgToolViewController() = default;

PaintingDelegate *BgToolViewController::paintingDelegate() const
{
    return m_paintingDelegate.get();
}

void BgToolViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
    // An editor already made picks up the new delegate at once; one made later gets it in
    // loadBgPreview().
    if (m_bgImageViewController)
        m_bgImageViewController->setPaintingDelegate(delegate);
}

ToolkitDelegate *BgToolViewController::toolkitDelegate() const
{
    return m_toolkitDelegate.get();
}

void BgToolViewController::setToolkitDelegate(ToolkitDelegate *delegate)
{
    m_toolkitDelegate = delegate;
}

void BgToolViewController::viewDidLoad()
{
    m_bgBtn = outlet<Button>(QStringLiteral("bgBtn"));
    m_noBgBtn = outlet<Button>(QStringLiteral("noBgBtn"));
    // Strong focus lets both buttons take focus by Tab as well as by click.
    for (Button *button : {m_bgBtn, m_noBgBtn})
        if (button)
            button->setFocusPolicy(Qt::StrongFocus);
    if (m_bgBtn)
        connect(m_bgBtn, &QAbstractButton::clicked, this, &BgToolViewController::loadPhotoPicker);
    if (m_noBgBtn) {
        connect(m_noBgBtn, &QAbstractButton::clicked, this, &BgToolViewController::removeBg);
        // Reports sent before the button existed were lost: the toolkit kept the start state.
        ToolkitDelegate *toolkit = toolkitDelegate();
        m_noBgBtn->setEnabled(toolkit && toolkit->initBgBtnEabled());
    }
}

void BgToolViewController::loadPhotoPicker()
{
    // A picker of an earlier choice is closed by now; each opening starts afresh.
    if (m_photoPicker)
        m_photoPicker->deleteLater();
    // m_photoPicker is a QPointer, so it reads null once the picker is gone.
    m_photoPicker = new ImagePickerController(this);
    m_photoPicker->setDelegate(this);
    m_photoPicker->setAllowsEditing(false);
    if (ToolkitDelegate *toolkit = toolkitDelegate())
        toolkit->loadController(m_photoPicker);
}

void BgToolViewController::imagePickerController(ImagePickerController *, const QImage &image,
                                                 const QVariantMap &info)
{
    if (!info.value(ImagePickerController::PreviewKey).toBool() && m_bgImageViewController &&
        m_bgImageViewController->isShowingStandIn()) {
        m_bgImageViewController->showWholeImage(image);
        return;
    }
    loadBgPreview(image);
}

void BgToolViewController::imagePickerControllerDidCancel(ImagePickerController *)
{
    if (ToolkitDelegate *toolkit = toolkitDelegate())
        toolkit->dismissController(true);
}

void BgToolViewController::loadBgPreview(const QImage &image)
{
    if (!m_bgImageViewController) {
        // Made once with this panel as its Qt parent and kept for later photos; its delegates are
        // set before it is first shown.
        m_bgImageViewController =
            new BgImageViewController(*m_clock, QStringLiteral("BgImageView"), this);
        m_bgImageViewController->setPaintingDelegate(paintingDelegate());
        m_bgImageViewController->setBgToolDelegate(this);
    }
    if (ToolkitDelegate *toolkit = toolkitDelegate())
        toolkit->loadBgImageViewController(m_bgImageViewController);
    m_bgImageViewController->resetImageViewWithImage(image);
}

void BgToolViewController::showWholeBgImage(const QImage &image)
{
    if (m_bgImageViewController && m_bgImageViewController->isShowingStandIn())
        m_bgImageViewController->showWholeImage(image);
    else
        loadBgPreview(image);
}

void BgToolViewController::removeBg()
{
    // An empty QImage clears the background. The button is then disabled, since nothing is left to
    // remove, until enableNoBg() turns it back on.
    if (PaintingDelegate *painting = paintingDelegate())
        painting->resetBgImageWithImage(QImage());
    if (m_noBgBtn)
        m_noBgBtn->setEnabled(false);
}

void BgToolViewController::enableNoBg(bool enabled)
{
    if (m_noBgBtn)
        m_noBgBtn->setEnabled(enabled);
}

bool BgToolViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}
