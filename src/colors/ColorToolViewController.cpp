/*
 * Builds and runs the colour tab. viewDidLoad picks up the interface file's slots and buttons,
 * creates the 30 preset buttons inside the scroll strip, and reads the slot colours from the hub.
 * A touch on a preset or a slot sends its colour to the hub as the brush colour. The flush methods
 * then re-mark both groups by exact colour equality. The picker is created on first use with this
 * controller as its ColorToolDelegate, and it calls updateCustomButtons or updateButtonsWithColor
 * when it closes.
 */
#include "colors/ColorToolViewController.h"

#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/UIColorButton.h"
#include "session/AppHub.h"
#include "session/ToolkitDelegate.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Images.h"
#include "platform/ui/StripScrollView.h"
#include "platform/ui/ViewLoader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// n/255 in single precision, as the palette's table writes its byte components.
constexpr float byte(int n)
{
    // Divides in float, not double, so each component is the same float every time the table is
    // built; for example, byte(255) is exactly 1.0f.
    return float(n) / 255.0f;
}

} // namespace

const std::array<Color, ColorToolViewController::kPresetCount> &
ColorToolViewController::paletteColors()
{
    // A function-local static: built once on the first call, then every caller gets the same array
    // by reference, with entry i belonging to preset button i.
    static const std::array<Color, kPresetCount> palette = {{
        {0.0f, 0.0f, 0.0f, 1.0f},
        {byte(33), byte(33), byte(33), 1.0f},
        {byte(77), byte(77), byte(77), 1.0f},
        {byte(192), byte(192), byte(192), 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.8f, 0.0f, 1.0f},
        {0.8f, 0.6f, 0.0f, 1.0f},
        {1.0f, 0.6f, 0.2f, 1.0f},
        {1.0f, 0.4f, 0.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 0.4f, 1.0f},
        {0.8f, 0.0f, 0.0f, 1.0f},
        {byte(128), 0.0f, byte(128), 1.0f},
        {0.8f, 0.4f, 0.0f, 1.0f},
        {0.6f, 0.4f, 0.0f, 1.0f},
        {0.2f, 0.8f, 0.2f, 1.0f},
        {0.4f, 0.6f, 0.0f, 1.0f},
        {0.0f, 0.4f, 0.0f, 1.0f},
        {0.0f, 0.6f, 0.6f, 1.0f},
        {0.0f, 0.8f, 1.0f, 1.0f},
        {0.2f, 0.4f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.6f, 1.0f},
        {0.4f, 0.0f, 0.8f, 1.0f},
        {0.0f, 0.2f, 0.4f, 1.0f},
        {byte(238), byte(213), byte(210), 1.0f},
        {byte(193), byte(205), byte(193), 1.0f},
        {byte(139), byte(99), byte(108), 1.0f},
        {byte(139), byte(137), byte(112), 1.0f},
        {byte(205), byte(96), byte(144), 1.0f},
    }};
    return palette;
}

ColorToolViewController::ColorToolViewController(AppHub *hub, const QString &nibName,
                                                 QObject *parent)
    : ViewController(nibName, parent), m_hub(hub)
{
    // Maps names that the interface file may use for its views to these classes for ViewLoader.
    ViewLoader::registerViewClass<StripScrollView>(QStringLiteral("StripScrollView"));
    ViewLoader::registerViewClass<ColorSlotButton>(QStringLiteral("ColorSlotButton"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

ToolkitDelegate *ColorToolViewController::toolkitDelegate() const
{
    // When the delegate is a QObject, its QPointer guard clears on destruction, so null is
    // returned instead of a dangling pointer; a delegate that is not a QObject cannot be watched
    // and is returned as stored.
    if (m_toolkitDelegateIsObject && !m_toolkitDelegateGuard)
        return nullptr;
    return m_toolkitDelegate;
}

void ColorToolViewController::setToolkitDelegate(ToolkitDelegate *delegate)
{
    m_toolkitDelegate = delegate;
    // The dynamic_cast succeeds only when the delegate also derives from QObject; a nullptr
    // delegate stays nullptr and leaves the flag false.
    m_toolkitDelegateGuard = dynamic_cast<QObject *>(delegate);
    m_toolkitDelegateIsObject = m_toolkitDelegateGuard != nullptr;
}

UIColorButton *ColorToolViewController::pickerButton(int index) const
{
    // An out-of-range index gives nullptr without touching the array; an in-range entry is nullptr
    // until loadPickerButtons has run.
    return index >= 0 && index < kPresetCount ? m_pickerButtons[std::size_t(index)] : nullptr;
}

ColorSlotButton *ColorToolViewController::customColorButton(int slot) const
{
    // Slots are numbered from 1, so slot 1 is array entry 0 and slot 5 is entry 4.
    return slot >= 1 && slot <= kCustomCount ? m_customColorButtons[std::size_t(slot - 1)]
                                             : nullptr;
}

ColorPickerViewController *ColorToolViewController::colorPickerViewController() const
{
    return m_colorPickerViewController;
}

// ---------------------------------------------------------------------------------------------
// Loading

void ColorToolViewController::viewDidLoad()
{
    // Any outlet may be missing from the interface file and come back null, which is why the uses
    // below test for it.
    m_scrollView = outlet<StripScrollView>(QStringLiteral("scrollView"));
    for (int slot = 1; slot <= kCustomCount; ++slot) {
        ColorSlotButton *button =
            outlet<ColorSlotButton>(QStringLiteral("customColorButton%1").arg(slot));
        m_customColorButtons[std::size_t(slot - 1)] = button;
        if (button)
            button->setAccessibleName(QStringLiteral("自定义颜色 %1").arg(slot));
        if (button)
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { customButtonAction(button); });
    }
    // Pairs each interface button's object name with the slot its click runs, so one loop connects
    // them all; a name that is not found is skipped.
    const struct {
        const char *name;
        void (ColorToolViewController::*action)();
    } buttons[] = {
        {"btnScrollLeft", &ColorToolViewController::scrollLeftAction},
        {"btnScrollRight", &ColorToolViewController::scrollRightAction},
        {"btnColorPicker", &ColorToolViewController::showColorPicker},
    };
    for (const auto &b : buttons)
        if (auto *button = outlet<QAbstractButton>(QLatin1String(b.name)))
            connect(button, &QAbstractButton::clicked, this, b.action);
    Accessibility::describe(view(), QStringLiteral("颜色面板"), QAccessible::Pane);
    Accessibility::describe(m_scrollView, QStringLiteral("预设颜色"), QAccessible::Pane);
    Accessibility::nameChildren(view(), {{"btnScrollLeft", "向左滚动色板"},
                                         {"btnScrollRight", "向右滚动色板"},
                                         {"btnColorPicker", "打开取色器"}});

    if (m_scrollView) {
        // The content width is fixed rather than taken from the buttons; with a strip 260 wide,
        // the rightmost offset scrollRightAction reaches is 1271 - 260 = 1011.
        m_scrollView->setContentSize(QSizeF(kContentWidth, m_scrollView->height()));
        m_scrollView->setShowsHorizontalScrollIndicator(true);
        m_scrollView->setBackgroundColor(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f));
    }
    // Presets are loaded first, then the slots; initCustomButtons marks the slot holding the brush
    // colour, but no preset is marked here.
    loadPickerButtons();
    initCustomButtons();

    // Tab follows the screen: the strip from left to right between its two scroll buttons, then
    // the slots and the picker button under it. The presets are made after the interface file's
    // controls and would otherwise come last.
    QList<QWidget *> order{view()->findChild<QWidget *>(QStringLiteral("btnScrollLeft"))};
    for (UIColorButton *preset : m_pickerButtons)
        order << preset;
    order << view()->findChild<QWidget *>(QStringLiteral("btnScrollRight"));
    for (ColorSlotButton *slot : m_customColorButtons)
        order << slot;
    order << view()->findChild<QWidget *>(QStringLiteral("btnColorPicker"));
    FocusScope::setTabOrder(view(), order);
}

void ColorToolViewController::loadPickerButtons()
{
    // Frames start 9 in and step 42 per swatch, leaving 10 between 32-wide swatches: preset 2 sits
    // at x = 93 and preset 29 at 1227, ending at 1259.
    for (int i = 0; i < kPresetCount; ++i)
        m_colorButtonframes[std::size_t(i)] =
            QRectF(9.0 + 42.0 * i, 3.0, kSwatchSize.width(), kSwatchSize.height());
    const std::array<Color, kPresetCount> &palette = paletteColors();
    for (int i = 0; i < kPresetCount; ++i) {
        const Color &color = palette[std::size_t(i)];
        auto *button = new UIColorButton;
        button->setAccessibleName(QStringLiteral("预设颜色 %1").arg(i + 1));
        button->setAccessibleDescription(color.toQColor().name());
        button->setGeometry(m_colorButtonframes[std::size_t(i)].toRect());
        button->setBackgroundImage(
            createBgImageWithSize(kSwatchSize, color, false, screen().scale()), Button::Normal);
        button->setBackgroundImage(
            createBgImageWithSize(kSwatchSize, color, true, screen().scale()), Button::Selected);
        // The colour changes as the finger lands, not when it lifts.
        connect(button, &QAbstractButton::pressed, this,
                [this, button] { pickerColorAction(button); });
        // The button keeps the exact palette Color, which flushPickerButtons compares against.
        button->setColor(color);
        if (m_scrollView)
            m_scrollView->addSubview(button);
        m_pickerButtons[std::size_t(i)] = button;
    }
}

QImage ColorToolViewController::createBgImageWithSize(QSize size, const Color &color,
                                                      bool isSelected, qreal screenScale)
{
    // Only two resolutions are drawn: any scale above 1 gets double pixels, so a 32x42 swatch
    // becomes a 64x84 image, and the device pixel ratio keeps the drawing below in points.
    const int scale = screenScale > 1.0 ? 2 : 1;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    // The fill acts as the border: it shows wherever the colour and the frame lines leave the
    // image uncovered, mainly around its outer edge.
    image.fill(isSelected ? QColor::fromRgbF(1.0f, 1.0f, 0.0f, 1.0f) : QColor(Qt::transparent));
    QPainter painter(&image);
    const qreal w = size.width();
    const qreal h = size.height();
    // Filled before antialiasing is switched on, so for a 32x42 swatch the colour covers exactly 5
    // to 27 across and 5 to 37 down.
    painter.fillRect(QRectF(5, 5, w - 10, h - 10), color.toQColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(3, 3, w - 6, h - 6));
    if (isSelected) {
        // The yellow alone is lost around a yellow or white colour: a dark line around the
        // colour marks it on those too.
        painter.setPen(QPen(QColor(28, 28, 30), 1.0));
        painter.drawRect(QRectF(4.5, 4.5, w - 9, h - 9));
    }
    return image;
}

void ColorToolViewController::initCustomButtons()
{
    // Every slot gets the same mark image for its Selected state.
    const QImage mark = Images::named(QStringLiteral("custcolorbg.png"), screen().scale());
    for (ColorSlotButton *button : m_customColorButtons)
        if (button)
            button->setImage(mark, Button::Selected);
    readCustomColors();
    // Without a hub, no colour is read and no slot is marked, so the slots keep ColorSlotButton's
    // default white.
    if (AppHub *hub = m_hub)
        flushCustomButtons(hub->brushColor());
}

void ColorToolViewController::readCustomColors()
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    // The hub's slot numbers are the same 1-based numbers that customColorButton takes.
    for (int slot = 1; slot <= kCustomCount; ++slot)
        if (ColorSlotButton *button = customColorButton(slot))
            button->setBackgroundColor(hub->customColor(slot));
}

// ---------------------------------------------------------------------------------------------
// Choosing

void ColorToolViewController::pickerColorAction(UIColorButton *sender)
{
    if (!sender)
        return;
    // The hub takes the new brush colour before any marking; with no hub, only the marks change.
    const Color color = sender->color();
    if (AppHub *hub = m_hub)
        hub->resetBrushWithColor(color);
    // Marked here and again by flushPickerButtons, which keeps it selected because its colour
    // equals itself and unmarks every other preset.
    sender->setSelected(true);
    // Slots are marked by first match, so a slot holding exactly this preset colour lights up too.
    flushCustomButtons(color);
    flushPickerButtons(color);
}

void ColorToolViewController::customButtonAction(ColorSlotButton *sender)
{
    if (!sender)
        return;
    const Color color = sender->backgroundColor();
    if (AppHub *hub = m_hub)
        hub->resetBrushWithColor(color);
    // The touched slot, even when an earlier one holds the same colour.
    for (ColorSlotButton *button : m_customColorButtons)
        if (button)
            button->setSelected(false);
    sender->setSelected(true);
    // Presets of the same colour are marked; the slots skip flushCustomButtons, which would move
    // the mark to the first slot holding a duplicate.
    flushPickerButtons(color);
}

void ColorToolViewController::flushCustomButtons(const Color &color)
{
    bool found = false;
    for (ColorSlotButton *button : m_customColorButtons) {
        if (!button)
            continue;
        // found latches after the first match, so if slots 2 and 4 both hold the colour, only slot
        // 2 is selected and slot 4 is cleared.
        const bool match = !found && button->backgroundColor() == color;
        button->setSelected(match);
        found = found || match;
    }
}

void ColorToolViewController::flushPickerButtons(const Color &color)
{
    for (UIColorButton *button : m_pickerButtons)
        if (button)
            button->setSelected(button->color() == color);
}

void ColorToolViewController::updateCustomButtons()
{
    // Re-reads the slots because the picker may have changed them, and marks them by the hub's
    // current brush colour rather than by a passed colour.
    readCustomColors();
    if (AppHub *hub = m_hub)
        flushCustomButtons(hub->brushColor());
}

void ColorToolViewController::updateButtonsWithColor(const Color &color)
{
    // Slots follow the hub's brush colour while presets follow the given colour; the two groups
    // agree only when the caller passes the brush colour.
    updateCustomButtons();
    flushPickerButtons(color);
}

// ---------------------------------------------------------------------------------------------
// Scrolling and the picker

void ColorToolViewController::scrollLeftAction()
{
    if (!m_scrollView)
        return;
    QPointF offset = m_scrollView->contentOffset();
    // Clamped at 0, so from offset 100 a step of 251 goes to 0, not -151.
    offset.setX(std::max(0.0, offset.x() - kScrollStep));
    m_scrollView->setContentOffset(offset, true);
}

void ColorToolViewController::scrollRightAction()
{
    if (!m_scrollView)
        return;
    QPointF offset = m_scrollView->contentOffset();
    const qreal last = m_scrollView->contentSize().width() - kStripWidth;
    // Clamped at the content width minus the strip width: from 0 the steps go 251, 502, 753, 1004,
    // then 1011 rather than 1255.
    offset.setX(std::min(offset.x() + kScrollStep, last));
    m_scrollView->setContentOffset(offset, true);
}

void ColorToolViewController::showColorPicker()
{
    if (!m_colorPickerViewController) {
        // Parented to this controller and held by QPointer, so it is reused on later openings and
        // created again if it was destroyed.
        m_colorPickerViewController =
            new ColorPickerViewController(m_hub, QStringLiteral("ColorPickerView"), this);
        m_colorPickerViewController->setColorToolDelegate(this);
        // The toolkit delegate is handed over only at creation; a later setToolkitDelegate does
        // not reach an existing picker.
        m_colorPickerViewController->setToolkitDelegate(toolkitDelegate());
    }
    // With no live toolkit delegate, the picker is still created but nothing here shows it.
    if (ToolkitDelegate *toolkit = toolkitDelegate())
        toolkit->loadController(m_colorPickerViewController);
}
