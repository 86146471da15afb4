/*
 * Connects the brush panel's size and opacity sliders and their step buttons to the hub. Unlike
 * the eraser panel, it refills its controls from the hub each time it appears, in
 * viewWillAppear(), rather than once on load. Each change goes through updateBrushSize() or
 * updateBrushOpacity(), which write the slider's value to the hub, show the hub's stored value in
 * the label and repaint the root view's previews.
 */
#include "toolkit/PaintToolViewController.h"

#include "session/AppHub.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewLoader.h"
#include "toolkit/PaintToolView.h"
#include "toolkit/SliderStepper.h"

#include <QLabel>

PaintToolViewController::PaintToolViewController(AppHub *hub, const QString &nibName,
                                                 QObject *parent)
    : ViewController(nibName, parent), m_hub(hub)
{
    // Registers the classes the interface file names, so the view loader can build them.
    ViewLoader::registerViewClass<PaintToolView>(QStringLiteral("PaintToolView"));
    ViewLoader::registerViewClass<Slider>(QStringLiteral("Slider"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

void PaintToolViewController::viewDidLoad()
{
    m_slBrushSize = outlet<Slider>(QStringLiteral("slBrushSize"));
    m_slOpacity = outlet<Slider>(QStringLiteral("slOpacity"));
    m_lbBrushSize = outlet<QLabel>(QStringLiteral("lbBrushSize"));
    m_lbBrushOpacity = outlet<QLabel>(QStringLiteral("lbBrushOpacity"));
    if (auto *root = qobject_cast<PaintToolView *>(view())) {
        root->setHub(m_hub);
        root->initPreviewPoints();
    }
    Accessibility::describe(view(), QStringLiteral("画笔面板"), QAccessible::Pane);
    Accessibility::nameChildren(view(), {{"btnReduceSize", "减小画笔"},
                                         {"slBrushSize", "画笔大小"},
                                         {"btnIncreaseSize", "增大画笔"},
                                         {"btnReduceOpacity", "降低不透明度"},
                                         {"slOpacity", "不透明度"},
                                         {"btnIncreaseOpacity", "提高不透明度"}});

    // On a screen of scale 2 the slider's maximum becomes 100 pixels, which the disc preview shows
    // as 50 points.
    if (m_slBrushSize) {
        connect(m_slBrushSize, &Slider::valueChanged, this,
                &PaintToolViewController::brushSizeChange);
        // Brush sizes are pixels: the range grows with the screen's scale.
        m_slBrushSize->setMaximum(float(50.0 * screen().scale()));
    }
    if (m_slOpacity)
        connect(m_slOpacity, &Slider::valueChanged, this, &PaintToolViewController::opacityChange);
    // Each entry pairs an outlet name with the slot its clicks call; an outlet missing from the
    // interface file is skipped.
    const struct {
        const char *name;
        void (PaintToolViewController::*action)();
    } buttons[] = {
        {"btnIncreaseSize", &PaintToolViewController::increaseSize},
        {"btnReduceSize", &PaintToolViewController::reduceSize},
        {"btnIncreaseOpacity", &PaintToolViewController::increaseOpacity},
        {"btnReduceOpacity", &PaintToolViewController::reduceOpacity},
    };
    for (const auto &b : buttons)
        if (auto *button = outlet<QAbstractButton>(QLatin1String(b.name)))
            connect(button, &QAbstractButton::clicked, this, b.action);
}

void PaintToolViewController::viewWillAppear(bool animated)
{
    // The base class runs first; then the controls and previews are refilled from the hub.
    ViewController::viewWillAppear(animated);
    populateValues();
    view()->update();
}

void PaintToolViewController::populateValues()
{
    AppHub *hub = m_hub;
    // Called before the view has loaded, it does nothing.
    if (!hub || !isViewLoaded())
        return;
    if (m_lbBrushSize)
        m_lbBrushSize->setText(QString::asprintf("%d", hub->brushSize()));
    if (m_lbBrushOpacity)
        m_lbBrushOpacity->setText(QString::asprintf("%d%s", hub->opacity(), "%"));
    if (m_slBrushSize)
        m_slBrushSize->setValue(float(hub->brushSize()));
    if (m_slOpacity)
        m_slOpacity->setValue(float(hub->opacity()));
}

void PaintToolViewController::updateBrushSize()
{
    AppHub *hub = m_hub;
    if (!hub || !m_slBrushSize)
        return;
    hub->resetBrushWithSize(int(m_slBrushSize->value())); // truncates toward zero
    // The label shows the hub's value rather than the slider's, so it matches whatever the hub
    // stored.
    if (m_lbBrushSize)
        m_lbBrushSize->setText(QString::asprintf("%d", hub->brushSize()));
    view()->update();
}

void PaintToolViewController::updateBrushOpacity()
{
    AppHub *hub = m_hub;
    if (!hub || !m_slOpacity)
        return;
    // This value is also cast toward zero: a slider at 42.9 stores 42.
    hub->resetBrushWithOpacity(int(m_slOpacity->value()));
    if (m_lbBrushOpacity)
        m_lbBrushOpacity->setText(QString::asprintf("%d%s", hub->opacity(), "%"));
    view()->update();
}

void PaintToolViewController::brushSizeChange()
{
    updateBrushSize();
}

void PaintToolViewController::opacityChange()
{
    updateBrushOpacity();
}

void PaintToolViewController::increaseSize()
{
    // Steps the slider by one within kLowStop and kSizeStop; the hub follows only when step()
    // returns true.
    if (SliderStepper::step(m_slBrushSize, 1.0f, kLowStop, kSizeStop))
        updateBrushSize();
}

void PaintToolViewController::reduceSize()
{
    if (SliderStepper::step(m_slBrushSize, -1.0f, kLowStop, kSizeStop))
        updateBrushSize();
}

void PaintToolViewController::increaseOpacity()
{
    // Opacity steps by one between kLowStop and kOpacityStop, and likewise updates only when
    // step() returns true.
    if (SliderStepper::step(m_slOpacity, 1.0f, kLowStop, kOpacityStop))
        updateBrushOpacity();
}

void PaintToolViewController::reduceOpacity()
{
    if (SliderStepper::step(m_slOpacity, -1.0f, kLowStop, kOpacityStop))
        updateBrushOpacity();
}
