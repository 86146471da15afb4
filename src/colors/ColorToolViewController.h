#pragma once

#include "colors/ColorToolDelegate.h"
#include "platform/Color.h"
#include "platform/ui/ViewController.h"
#include "session/ToolPanel.h"

#include <QImage>
#include <QPointer>
#include <QRectF>

#include <array>

class AppHub;

class ColorPickerViewController;
class ColorSlotButton;
class StripScrollView;
class ToolkitDelegate;
class UIColorButton;

// The toolkit's colour tab: a scrolling strip of 30 preset colours with two buttons that scroll it
// a step, five custom colour slots, and the button that opens the colour picker. Touching a preset
// or a slot makes its colour the brush colour at once (through the hub) and marks the swatches
// that hold it. The slots are filled in the picker, never here.
class ColorToolViewController : public ViewController, public ColorToolDelegate, public ToolPanel {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 30;
    static constexpr int kCustomCount = 5;
    static constexpr qreal kContentWidth = 1271.0;
    // The strip is this wide, so that the scroll buttons' last step reaches the content's end.
    static constexpr qreal kStripWidth = 260.0;
    static constexpr qreal kScrollStep = 251.0;
    static constexpr int kAnimationMs = 300;
    static constexpr QSize kSwatchSize{32, 42};

    // The preset palette, in button order, each component built exactly as the palette's table
    // states it (so that a stored colour matches a preset by exact comparison).
    static const std::array<Color, kPresetCount> &paletteColors();

    explicit ColorToolViewController(AppHub *hub,
                                     const QString &nibName = QStringLiteral("ColorToolView"),
                                     QObject *parent = nullptr);

    // Not owned; forgotten when the toolkit goes away.
    ToolkitDelegate *toolkitDelegate() const;
    void setToolkitDelegate(ToolkitDelegate *delegate) override;

    UIColorButton *pickerButton(int index) const;
    QRectF colorButtonFrame(int index) const { return m_colorButtonframes.at(index); }
    // Slots 1 to 5; nullptr for any other number.
    ColorSlotButton *customColorButton(int slot) const;
    StripScrollView *scrollView() const { return m_scrollView; }
    // Made on the first opening of the picker, then kept.
    ColorPickerViewController *colorPickerViewController() const;

    // A preset's swatch: the colour inside a grey frame line, on a yellow border when selected
    // and a transparent one otherwise. Drawn at the scale of the screen it is shown on; null when
    // it cannot be drawn.
    static QImage createBgImageWithSize(QSize size, const Color &color, bool isSelected,
                                        qreal screenScale);

    void loadPickerButtons();
    void initCustomButtons();
    // Marks the first slot that holds the colour, and no other.
    void flushCustomButtons(const Color &color);
    // Marks every preset of the colour.
    void flushPickerButtons(const Color &color);

    // --- ColorToolDelegate ---
    void updateCustomButtons() override;
    void updateButtonsWithColor(const Color &color) override;

public slots:
    void pickerColorAction(UIColorButton *sender);
    void customButtonAction(ColorSlotButton *sender);
    void scrollLeftAction();
    void scrollRightAction();
    void showColorPicker();

protected:
    void viewDidLoad() override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    void readCustomColors();

    std::array<UIColorButton *, kPresetCount> m_pickerButtons{};
    std::array<QRectF, kPresetCount> m_colorButtonframes{};
    std::array<ColorSlotButton *, kCustomCount> m_customColorButtons{};
    StripScrollView *m_scrollView = nullptr;
    QPointer<ColorPickerViewController> m_colorPickerViewController;
    ToolkitDelegate *m_toolkitDelegate = nullptr;
    QPointer<QObject> m_toolkitDelegateGuard;
    bool m_toolkitDelegateIsObject = false;
};
