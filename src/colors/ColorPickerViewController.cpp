/*
 * Runs the full-screen colour picker: it wires the loaded interface file's controls and keeps the
 * wheel, the RGB sliders, their number labels and the selection swatch showing one colour. A
 * change starts at one control and fans out to the rest. The wheel's valueChanged goes through
 * colorChanged, the sliders and plus/minus buttons through slAction, and a slot press through
 * savedColorButtonAction. viewWillAppear seeds everything from the hub's brush colour. done writes
 * the swatch's colour to the hub and the panel, while cancel only refreshes the panel's slots;
 * both then ask the toolkit delegate to dismiss. Rotation switches the named direct children
 * between their recorded upright frames and a fixed sideways layout.
 */
#include "colors/ColorPickerViewController.h"

#include "colors/CMColorPicker.h"
#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/ColorPickerView.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorSwatchView.h"
#include "colors/ColorToolDelegate.h"
#include "session/AppHub.h"
#include "session/ToolkitDelegate.h"
#include "platform/Color.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewLoader.h"

#include <algorithm>

#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QSlider>

ColorPickerViewController::ColorPickerViewController(AppHub *hub, const QString &nibName,
                                                     QObject *parent)
    : ViewController(nibName, parent), m_hub(hub)
{
    // Registers each custom widget class with ViewLoader under its class name, before any view is
    // loaded from nibName.
    ViewLoader::registerViewClass<ColorPickerView>(QStringLiteral("ColorPickerView"));
    ViewLoader::registerViewClass<ColorSwatchView>(QStringLiteral("ColorSwatchView"));
    ViewLoader::registerViewClass<ColorSlotButton>(QStringLiteral("ColorSlotButton"));
    ViewLoader::registerViewClass<Slider>(QStringLiteral("Slider"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

ColorToolDelegate *ColorPickerViewController::colorToolDelegate() const
{
    // A delegate that is a QObject is watched through the QPointer guard, so once it is destroyed
    // this returns nullptr; a delegate that is not a QObject is returned as stored, with no such
    // check.
    if (m_colorToolDelegateIsObject && !m_colorToolDelegateGuard)
        return nullptr;
    return m_colorToolDelegate;
}

void ColorPickerViewController::setColorToolDelegate(ColorToolDelegate *delegate)
{
    m_colorToolDelegate = delegate;
    // dynamic_cast gives nullptr for a delegate that is not a QObject, which leaves the flag false
    // and the raw pointer unguarded.
    m_colorToolDelegateGuard = dynamic_cast<QObject *>(delegate);
    m_colorToolDelegateIsObject = m_colorToolDelegateGuard != nullptr;
}

ToolkitDelegate *ColorPickerViewController::toolkitDelegate() const
{
    // Same rule as colorToolDelegate: guarded only when the delegate is a QObject.
    if (m_toolkitDelegateIsObject && !m_toolkitDelegateGuard)
        return nullptr;
    return m_toolkitDelegate;
}

void ColorPickerViewController::setToolkitDelegate(ToolkitDelegate *delegate)
{
    m_toolkitDelegate = delegate;
    m_toolkitDelegateGuard = dynamic_cast<QObject *>(delegate);
    m_toolkitDelegateIsObject = m_toolkitDelegateGuard != nullptr;
}

ColorPickerView *ColorPickerViewController::colorPickerView() const
{
    // Never makes the view load; before loading, or when the root is another class, the result is
    // nullptr.
    return isViewLoaded() ? qobject_cast<ColorPickerView *>(
                                const_cast<ColorPickerViewController *>(this)->view())
                          : nullptr;
}

QWidget *ColorPickerViewController::viewWithTag(int tag) const
{
    if (!isViewLoaded())
        return nullptr;
    QWidget *root = const_cast<ColorPickerViewController *>(this)->view();
    // findChildren searches the whole tree and the first widget whose tag matches wins. A widget
    // with no tag property reads as 0, so tag 0 would match any untagged widget.
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *widget : all)
        if (widget->property("tag").toInt() == tag)
            return widget;
    return nullptr;
}

CMColorPicker *ColorPickerViewController::colorPicker() const
{
    // Asked on every move of a drag: searching the screen's widgets for the tag each time cost
    // more than some of the repaints.
    if (m_colorPicker && m_colorPicker->property("tag").toInt() == kPickerTag)
        return m_colorPicker;
    // Falls back to the tree search when the kept picker has been destroyed or its tag changed.
    return qobject_cast<CMColorPicker *>(viewWithTag(kPickerTag));
}

// ---------------------------------------------------------------------------------------------
// Loading and appearing

void ColorPickerViewController::viewDidLoad()
{
    QWidget *root = view();
    // Gives the root its way back to the selection (through this controller) and the hub where
    // dropped slot colours are stored.
    if (auto *pickerView = qobject_cast<ColorPickerView *>(root)) {
        pickerView->setColorPickerViewController(this);
        pickerView->setHub(m_hub);
    }

    // Made in code rather than by the interface file, as a child of the root at (10, 0).
    auto *picker = new CMColorPicker(QPoint(10, 0), root);
    connect(picker, &CMColorPicker::valueChanged, this, &ColorPickerViewController::colorChanged);
    // The tag lets colorPicker and viewWithTag find it; the object name lets layoutForOrientation
    // record and place it.
    picker->setProperty("tag", kPickerTag);
    picker->setObjectName(QStringLiteral("colorPicker"));
    picker->show();
    m_colorPicker = picker;

    // Every outlet is null-checked wherever it is used, so a control missing from the interface
    // file is skipped rather than used.
    m_selectionView = outlet<ColorSwatchView>(QStringLiteral("selectionView"));
    Accessibility::describe(root, QStringLiteral("取色器"), QAccessible::Pane);
    Accessibility::describe(m_selectionView, QStringLiteral("选中的颜色"), QAccessible::Graphic);
    Accessibility::nameChildren(root, {{"btnReduceR", "减少红色"},
                                       {"slR", "红色"},
                                       {"btnIncreaseR", "增加红色"},
                                       {"btnReduceG", "减少绿色"},
                                       {"slG", "绿色"},
                                       {"btnIncreaseG", "增加绿色"},
                                       {"btnReduceB", "减少蓝色"},
                                       {"slB", "蓝色"},
                                       {"btnIncreaseB", "增加蓝色"},
                                       {"colorBtn1", "自定义颜色 1"},
                                       {"colorBtn2", "自定义颜色 2"},
                                       {"colorBtn3", "自定义颜色 3"},
                                       {"colorBtn4", "自定义颜色 4"},
                                       {"colorBtn5", "自定义颜色 5"}});
    // The description names the keys a slot answers to, among them the Ctrl+Enter that
    // ColorPickerView::keyPressEvent handles.
    if (ColorPickerView *pickerView = colorPickerView())
        for (int slot = 1; slot <= 5; ++slot)
            if (ColorSlotButton *button = pickerView->colorBtn(slot))
                button->setAccessibleDescription(
                    QStringLiteral("按空格键取用这个颜色，按 Ctrl+Enter 把选中的颜色存到这里"));
    if (m_selectionView) {
        m_selectionView->setBackgroundColor(Color::white());
        m_selectionView->setBorderColor(Qt::white);
        m_selectionView->setCornerRadius(6.0);
        m_selectionView->setBorderWidth(2.0);
        // done looks the swatch up by this tag, not through m_selectionView.
        m_selectionView->setProperty("tag", kSelectionTag);
    }
    // The wheel, the strip and the swatch change on every move of a drag: covering their own
    // rectangles, they leave the screen's fill behind them alone.
    picker->setBackdropColor(ColorPickerView::backgroundColor());
    if (m_selectionView) {
        m_selectionView->setBackdropColor(ColorPickerView::backgroundColor());
    }
    m_slR = outlet<Slider>(QStringLiteral("slR"));
    m_slG = outlet<Slider>(QStringLiteral("slG"));
    m_slB = outlet<Slider>(QStringLiteral("slB"));
    m_labelR = outlet<QLabel>(QStringLiteral("labelR"));
    m_labelG = outlet<QLabel>(QStringLiteral("labelG"));
    m_labelB = outlet<QLabel>(QStringLiteral("labelB"));
    // The numbers change on nearly every move of a drag: filling their own boxes in the screen's
    // grey, the labels leave the screen's fill behind them alone.
    for (QLabel *label : {m_labelR, m_labelG, m_labelB}) {
        if (!label)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ColorPickerView::backgroundColor());
        label->setPalette(palette);
        label->setAutoFillBackground(true);
    }
    const struct {
        Slider *slider;
        const char *tint;
    } sliders[] = {{m_slR, "#ff5a4f"}, {m_slG, "#4cd964"}, {m_slB, "#4da3ff"}};
    for (const auto &s : sliders) {
        if (!s.slider)
            continue;
        // Any change a slider reports runs slAction, which rebuilds the colour from all three
        // sliders.
        connect(s.slider, &Slider::valueChanged, this, &ColorPickerViewController::slAction);
        // Each track filled in its own component's colour.
        s.slider->track()->setStyleSheet(
            s.slider->track()->styleSheet() +
            QStringLiteral("QSlider::sub-page:horizontal { background: %1; }")
                .arg(QLatin1String(s.tint)));
    }

    const struct {
        const char *name;
        void (ColorPickerViewController::*action)();
    } buttons[] = {
        {"btnIncreaseR", &ColorPickerViewController::increaseR},
        {"btnReduceR", &ColorPickerViewController::reduceR},
        {"btnIncreaseG", &ColorPickerViewController::increaseG},
        {"btnReduceG", &ColorPickerViewController::reduceG},
        {"btnIncreaseB", &ColorPickerViewController::increaseB},
        {"btnReduceB", &ColorPickerViewController::reduceB},
        {"btnDone", &ColorPickerViewController::done},
        {"btnCancel", &ColorPickerViewController::cancel},
    };
    // Each connect uses the member pointer from the table; a button the interface file lacks is
    // skipped.
    for (const auto &b : buttons)
        if (auto *button = outlet<QAbstractButton>(QLatin1String(b.name)))
            connect(button, &QAbstractButton::clicked, this, b.action);
    // On a desktop, Escape leaves the picker and Return confirms it, while it shows.
    const struct {
        QKeySequence keys;
        void (ColorPickerViewController::*action)();
    } keys[] = {
        {QKeySequence(Qt::Key_Escape), &ColorPickerViewController::cancel},
        {QKeySequence(Qt::Key_Return), &ColorPickerViewController::done},
        {QKeySequence(Qt::Key_Enter), &ColorPickerViewController::done},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.keys, root);
        // WindowShortcut makes the keys work wherever focus is in the picker's window, not only on
        // the root.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, k.action);
    }

    if (ColorPickerView *pickerView = colorPickerView()) {
        for (int slot = 1; slot <= 5; ++slot)
            if (ColorSlotButton *button = pickerView->colorBtn(slot))
                connect(button, &QAbstractButton::clicked, this,
                        [this, button] { savedColorButtonAction(button); });
    }

    // Tab follows the screen: the wheel and its brightness at the top first (they are made after
    // the interface file's controls and would otherwise come last), then the slots, the three
    // component rows, and the two buttons at the bottom.
    QList<QWidget *> order{static_cast<QWidget *>(picker->colorWheel()),
                           picker->brightnessSlider()};
    // A name the interface file lacks adds a nullptr entry to the order.
    for (const char *name :
         {"colorBtn1", "colorBtn2", "colorBtn3", "colorBtn4", "colorBtn5", "btnReduceR", "slR",
          "btnIncreaseR", "btnReduceG", "slG", "btnIncreaseG", "btnReduceB", "slB", "btnIncreaseB",
          "btnCancel", "btnDone"})
        order << root->findChild<QWidget *>(QLatin1String(name));
    FocusScope::setTabOrder(root, order);
}

// ---------------------------------------------------------------------------------------------
// Rotation

bool ColorPickerViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void ColorPickerViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                                 double duration)
{
    // The base class runs first; the layout changes only once the view exists, since
    // layoutForOrientation reads view().
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    if (isViewLoaded())
        layoutForOrientation(orientation);
}

void ColorPickerViewController::layoutForOrientation(InterfaceOrientation orientation)
{
    QWidget *root = view();
    // Recorded once, on the first call, from the direct children that have object names, using
    // whatever frames they have at that moment; every later upright turn restores from this map.
    if (m_portraitFrames.isEmpty())
        for (QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->objectName().isEmpty())
                m_portraitFrames.insert(child->objectName(), child->geometry());
    // A name that is not one of the root's direct children is skipped.
    const auto place = [root](const char *name, const QRect &frame) {
        if (QWidget *widget =
                root->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            widget->setGeometry(frame);
    };
    if (!isLandscape(orientation)) {
        for (auto it = m_portraitFrames.cbegin(); it != m_portraitFrames.cend(); ++it)
            place(it.key().toLatin1().constData(), it.value());
        return;
    }

    // Sideways the screen is 320 points high and 480 or 568 wide: the wheel keeps its size at
    // the top left, the swatch and the two buttons share the band under it, and the slots and the
    // three component rows stack in the column to its right.
    const int width = int(screen().height());
    constexpr int column = 308;
    // For a 480-wide screen: 480 − 308 − 6 = 166 points for the column.
    const int columnWidth = width - column - 6;
    place("colorPicker", QRect(QPoint(2, 4), CMColorPicker::kSize));
    place("selectionView", QRect(20, 250, 64, 64));
    place("btnCancel", QRect(100, 260, 92, 44));
    place("btnDone", QRect(204, 260, 92, 44));
    place("lbSlotsCaption", QRect(column, 8, columnWidth, 16));
    // Five slots with 4-point gaps share the column, capped at 40. With 166 points, (166 − 16) / 5
    // = 30; with 568 wide, 254 gives 47, capped to 40.
    const int slot = std::min(40, (columnWidth - 16) / 5);
    static const char *const slotNames[] = {"colorBtn1", "colorBtn2", "colorBtn3", "colorBtn4",
                                            "colorBtn5"};
    for (int i = 0; i < 5; ++i)
        place(slotNames[i], QRect(column + i * (slot + 4), 28, slot, slot));
    const struct {
        const char *caption, *label, *reduce, *slider, *increase;
    } rows[] = {
        {"lbRCaption", "labelR", "btnReduceR", "slR", "btnIncreaseR"},
        {"lbGCaption", "labelG", "btnReduceG", "slG", "btnIncreaseG"},
        {"lbBCaption", "labelB", "btnReduceB", "slB", "btnIncreaseB"},
    };
    // The rows start 14 points below the slots: 28 + 30 + 14 = 72 for 30-point slots.
    int top = 28 + slot + 14;
    for (const auto &row : rows) {
        place(row.caption, QRect(column, top, 16, 16));
        place(row.label, QRect(column + columnWidth - 40, top, 40, 16));
        place(row.reduce, QRect(column, top + 18, 30, 30));
        place(row.slider, QRect(column + 32, top + 18, columnWidth - 64, 30));
        place(row.increase, QRect(column + columnWidth - 30, top + 18, 30, 30));
        // Rows are 58 apart, so from 72 they sit at 72, 130 and 188, and the last controls end at
        // 236, inside the 320-point height.
        top += 58;
    }
}

void ColorPickerViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    AppHub *hub = m_hub;
    // Black stands in for the brush when no hub was given.
    const Color brush = hub ? hub->brushColor() : Color::black();
    if (ColorPickerView *pickerView = colorPickerView())
        pickerView->initButtons();
    if (CMColorPicker *picker = colorPicker())
        picker->setSelectedColor(brush, true);
    showComponents(brush);
    if (m_selectionView)
        m_selectionView->setBackgroundColor(brush);
}

// Labels and sliders show the colour's components as whole numbers 0 to 255, truncated.
void ColorPickerViewController::showComponents(const Color &color)
{
    // Truncated, not rounded: a red of 0.5 gives 127.5, shown and set as 127.
    const int r = int(color.red * 255.0f);
    const int g = int(color.green * 255.0f);
    const int b = int(color.blue * 255.0f);
    if (m_labelR)
        m_labelR->setText(QString::asprintf("%d", r));
    if (m_labelG)
        m_labelG->setText(QString::asprintf("%d", g));
    if (m_labelB)
        m_labelB->setText(QString::asprintf("%d", b));
    if (m_slR)
        m_slR->setValue(float(r));
    if (m_slG)
        m_slG->setValue(float(g));
    if (m_slB)
        m_slB->setValue(float(b));
}

// ---------------------------------------------------------------------------------------------
// Mixing

void ColorPickerViewController::colorChanged()
{
    CMColorPicker *picker = colorPicker();
    if (!picker)
        return;
    // Both the swatch and the numbers are taken from the picker's selectedColor.
    if (m_selectionView)
        m_selectionView->setBackgroundColor(picker->selectedColor());
    showComponents(picker->selectedColor());
}

void ColorPickerViewController::slAction()
{
    // All three sliders are needed to make a colour; if any is missing, even the labels are left
    // as they were.
    if (!m_slR || !m_slG || !m_slB)
        return;
    if (m_labelR)
        m_labelR->setText(QString::asprintf("%d", int(m_slR->value())));
    if (m_labelG)
        m_labelG->setText(QString::asprintf("%d", int(m_slG->value())));
    if (m_labelB)
        m_labelB->setText(QString::asprintf("%d", int(m_slB->value())));
    // The sliders' own values, fractions and all, make the colour.
    const Color color(m_slR->value() / 255.0f, m_slG->value() / 255.0f, m_slB->value() / 255.0f,
                      1.0f);
    CMColorPicker *picker = colorPicker();
    if (!picker)
        return;
    picker->setSelectedColor(color, true);
    // The swatch shows the colour read back from the picker after setting it, not the one just
    // built.
    if (m_selectionView)
        m_selectionView->setBackgroundColor(picker->selectedColor());
}

void ColorPickerViewController::increase(Slider *slider)
{
    // One step up while below 255: 254 becomes 255, and 255 stays.
    if (!slider || !(slider->value() < kComponentStop))
        return;
    slider->setValue(slider->value() + 1.0f);
    slAction();
}

void ColorPickerViewController::reduce(Slider *slider)
{
    // One step down while above kComponentLowStop: 2 becomes 1, and 1 stays.
    if (!slider || !(slider->value() > kComponentLowStop))
        return;
    slider->setValue(slider->value() - 1.0f);
    slAction();
}

void ColorPickerViewController::increaseR()
{
    increase(m_slR);
}

void ColorPickerViewController::reduceR()
{
    reduce(m_slR);
}

void ColorPickerViewController::increaseG()
{
    increase(m_slG);
}

void ColorPickerViewController::reduceG()
{
    reduce(m_slG);
}

void ColorPickerViewController::increaseB()
{
    increase(m_slB);
}

void ColorPickerViewController::reduceB()
{
    reduce(m_slB);
}

void ColorPickerViewController::savedColorButtonAction(ColorSlotButton *sender)
{
    CMColorPicker *picker = colorPicker();
    if (!sender || !picker)
        return;
    // colorChanged then brings the swatch and the slider numbers in line with the loaded colour.
    picker->setSelectedColor(sender->backgroundColor(), true);
    colorChanged();
}

// ---------------------------------------------------------------------------------------------
// Leaving

void ColorPickerViewController::done()
{
    // If no ColorSwatchView carries the selection tag, the brush and the panel are left alone, but
    // the picker still closes.
    const auto *selection = qobject_cast<ColorSwatchView *>(viewWithTag(kSelectionTag));
    if (selection) {
        const Color color = selection->backgroundColor();
        if (AppHub *hub = m_hub)
            hub->resetBrushWithColor(color);
        if (ColorToolDelegate *panel = colorToolDelegate())
            panel->updateButtonsWithColor(color);
    }
    // Closes whether or not a colour was applied.
    close();
}

void ColorPickerViewController::cancel()
{
    // Slots filled by dragging show on the panel even when the picker is cancelled.
    if (ColorToolDelegate *panel = colorToolDelegate())
        panel->updateCustomButtons();
    close();
}

void ColorPickerViewController::close()
{
    // With no toolkit delegate set, or a destroyed QObject one, nothing dismisses the picker.
    if (ToolkitDelegate *toolkit = toolkitDelegate())
        toolkit->dismissController(true);
}
