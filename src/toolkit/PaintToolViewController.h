#pragma once

#include "platform/ui/ViewController.h"

class AppHub;

class QLabel;
class Slider;

// The brush panel: brush size and opacity, each with a slider, minus and plus buttons and a
// number, and the preview its view draws. Changes go to the hub, never straight to the brush.
class PaintToolViewController : public ViewController {
    Q_OBJECT
public:
    // The plus button of the size row stops here, whatever the slider's maximum.
    static constexpr float kSizeStop = 50.0f;
    static constexpr float kOpacityStop = 100.0f;
    static constexpr float kLowStop = 1.0f;

    explicit PaintToolViewController(AppHub *hub,
                                     const QString &nibName = QStringLiteral("PaintToolView"),
                                     QObject *parent = nullptr);

    Slider *slBrushSize() const { return m_slBrushSize; }
    Slider *slOpacity() const { return m_slOpacity; }
    QLabel *lbBrushSize() const { return m_lbBrushSize; }
    QLabel *lbBrushOpacity() const { return m_lbBrushOpacity; }

    // Labels and sliders from the hub's settings.
    void populateValues();
    // The slider's value, truncated, to the hub; the label shows what the hub kept.
    void updateBrushSize();
    void updateBrushOpacity();

public slots:
    void brushSizeChange();
    void opacityChange();
    void increaseSize();
    void reduceSize();
    void increaseOpacity();
    void reduceOpacity();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    Slider *m_slBrushSize = nullptr;
    Slider *m_slOpacity = nullptr;
    QLabel *m_lbBrushSize = nullptr;
    QLabel *m_lbBrushOpacity = nullptr;
};
