#pragma once

#include "colors/ColorSwatchView.h"
#include "platform/Color.h"
#include "platform/ui/ViewController.h"

#include <QHash>
#include <QPointer>
#include <QRect>

class AppHub;

class CMColorPicker;
class ColorPickerView;
class ColorSlotButton;
class ColorToolDelegate;
class QLabel;
class Slider;
class ToolkitDelegate;

// The full-screen colour picker, presented over the toolkit from the colour panel. The colour is
// mixed two ways that stay in step: the wheel with its brightness slider, and red, green and blue
// sliders (0 to 255) with plus and minus buttons and numbers. The selection view shows the colour;
// dragging it onto a saved-colour slot stores it there at once. Done makes it the brush colour,
// Cancel leaves the brush alone; both refresh the colour panel.
class ColorPickerViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kPickerTag = 100;
    static constexpr int kSelectionTag = 200;
    static constexpr float kComponentStop = 255.0f;
    // The minus buttons stop here, the sliders themselves at 0.
    static constexpr float kComponentLowStop = 1.0f;

    explicit ColorPickerViewController(AppHub *hub,
                                       const QString &nibName = QStringLiteral("ColorPickerView"),
                                       QObject *parent = nullptr);

    // Not owned; forgotten when the panel goes away.
    ColorToolDelegate *colorToolDelegate() const;
    void setColorToolDelegate(ColorToolDelegate *delegate);

    // The toolkit that presents the picker and takes it away again. Not owned.
    ToolkitDelegate *toolkitDelegate() const;
    void setToolkitDelegate(ToolkitDelegate *delegate);

    ColorPickerView *colorPickerView() const;
    // Found by its tag, as it is not kept.
    CMColorPicker *colorPicker() const;
    ColorSwatchView *selectionView() const { return m_selectionView; }
    Slider *slR() const { return m_slR; }
    Slider *slG() const { return m_slG; }
    Slider *slB() const { return m_slB; }
    QLabel *labelR() const { return m_labelR; }
    QLabel *labelG() const { return m_labelG; }
    QLabel *labelB() const { return m_labelB; }

    // Every way the phone is held: held sideways the wheel stays on the left and the slots, the
    // sliders and the buttons move beside and below it.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration = 0.0) override;

public slots:
    void colorChanged();
    void slAction();
    void savedColorButtonAction(ColorSlotButton *sender);
    void increaseR();
    void reduceR();
    void increaseG();
    void reduceG();
    void increaseB();
    void reduceB();
    void done();
    void cancel();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    QWidget *viewWithTag(int tag) const;
    void showComponents(const Color &color);
    void increase(Slider *slider);
    void reduce(Slider *slider);
    void close();
    void layoutForOrientation(InterfaceOrientation orientation);

    // The interface file's frames, by object name, to return to when held upright again.
    QHash<QString, QRect> m_portraitFrames;
    QPointer<ColorSwatchView> m_selectionView;
    QPointer<CMColorPicker> m_colorPicker;
    Slider *m_slR = nullptr;
    Slider *m_slG = nullptr;
    Slider *m_slB = nullptr;
    QLabel *m_labelR = nullptr;
    QLabel *m_labelG = nullptr;
    QLabel *m_labelB = nullptr;
    ColorToolDelegate *m_colorToolDelegate = nullptr;
    QPointer<QObject> m_colorToolDelegateGuard;
    bool m_colorToolDelegateIsObject = false;
    ToolkitDelegate *m_toolkitDelegate = nullptr;
    QPointer<QObject> m_toolkitDelegateGuard;
    bool m_toolkitDelegateIsObject = false;
};
