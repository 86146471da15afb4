/*
 * Connects the eraser panel's slider, step buttons and clear button to the hub and the toolkit
 * delegate. viewDidLoad() hands the hub to the root view for its preview, wires the controls and
 * fills them from the hub once. Every size change then goes through updateEraseSize(), which
 * writes the slider's value to the hub, shows the hub's stored size in the label and repaints the
 * preview.
 */
#include "toolkit/EraseToolViewController.h"

#include "session/AppHub.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewLoader.h"
#include "toolkit/EraseToolView.h"
#include "toolkit/SliderStepper.h"
#include "session/ToolkitDelegate.h"

#include <QLabel>

EraseToolViewController::EraseToolViewController(AppHub *hub, const QString &nibName,
                                                 QObject *parent)
    : ViewController(nibName, parent), m_hub(hub)
{
    // Registers the classes the interface file names, so the view loader can build them.
    ViewLoader::registerViewClass<EraseToolView>(QStringLiteral("EraseToolView"));
    ViewLoader::registerViewClass<Slider>(QStringLiteral("Slider"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

ToolkitDelegate *EraseToolViewController::toolkitDelegate() const
{
    return m_toolkitDelegate.get();
}

void EraseToolViewController::setToolkitDelegate(ToolkitDelegate *delegate)
{
    m_toolkitDelegate = delegate;
}

void EraseToolViewController::viewDidLoad()
{
    m_slEraseSize = outlet<Slider>(QStringLiteral("slEraseSize"));
    m_lbEraseSize = outlet<QLabel>(QStringLiteral("lbEraseSize"));
    if (auto *root = qobject_cast<EraseToolView *>(view())) {
        root->setHub(m_hub);
        root->initPreviewPoints();
    }
    Accessibility::describe(view(), QStringLiteral("橡皮擦面板"), QAccessible::Pane);
    // Gives the slider and the two step buttons accessible names, matched to children by object
    // name.
    Accessibility::nameChildren(view(), {{"btnReduceSize", "减小橡皮擦"},
                                         {"slEraseSize", "橡皮擦大小"},
                                         {"btnIncreaseSize", "增大橡皮擦"}});
    if (m_slEraseSize)
        connect(m_slEraseSize, &Slider::valueChanged, this,
                &EraseToolViewController::eraseSizeChange);
    // Each entry pairs an outlet name with the slot its clicks call; an outlet missing from the
    // interface file is skipped.
    const struct {
        const char *name;
        void (EraseToolViewController::*action)();
    } buttons[] = {
        {"btnIncreaseSize", &EraseToolViewController::increaseSize},
        {"btnReduceSize", &EraseToolViewController::reduceSize},
        {"btnClear", &EraseToolViewController::clearVorla},
    };
    for (const auto &b : buttons)
        if (auto *button = outlet<QAbstractButton>(QLatin1String(b.name)))
            connect(button, &QAbstractButton::clicked, this, b.action);

    // The eraser size changes only through this panel, so filling it once stays current.
    populateValues();
    view()->update();
}

void EraseToolViewController::populateValues()
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    if (m_lbEraseSize)
        m_lbEraseSize->setText(QString::asprintf("%d", hub->eraserSize()));
    if (m_slEraseSize)
        m_slEraseSize->setValue(float(hub->eraserSize()));
}

void EraseToolViewController::updateEraseSize()
{
    AppHub *hub = m_hub;
    if (!hub || !m_slEraseSize)
        return;
    hub->resetEraseWithSize(int(m_slEraseSize->value())); // truncates toward zero
    if (m_lbEraseSize)
        m_lbEraseSize->setText(QString::asprintf("%d", hub->eraserSize()));
    view()->update();
}

void EraseToolViewController::eraseSizeChange()
{
    updateEraseSize();
}

void EraseToolViewController::increaseSize()
{
    // Steps the slider by one within kLowStop and kSizeStop (1 to 60); the hub follows only when
    // step() returns true.
    if (SliderStepper::step(m_slEraseSize, 1.0f, kLowStop, kSizeStop))
        updateEraseSize();
}

void EraseToolViewController::reduceSize()
{
    if (SliderStepper::step(m_slEraseSize, -1.0f, kLowStop, kSizeStop))
        updateEraseSize();
}

void EraseToolViewController::clearVorla()
{
    // Without a toolkit delegate the clear button does nothing.
    if (ToolkitDelegate *delegate = toolkitDelegate())
        delegate->newVorla();
}
