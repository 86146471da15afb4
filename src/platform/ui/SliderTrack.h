#pragma once

#include <QRect>
#include <QSlider>

// The track inside a Slider. Its value runs in thousands of positions per handle width, and a
// value set in code (as the colour picker sets its three components on every move of the wheel)
// mostly leaves the handle on the same pixel: only a change that moves the handle repaints.
class SliderTrack : public QSlider {
    Q_OBJECT
public:
    explicit SliderTrack(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect handleRect() const;

    // Where the handle was when it was last drawn or last asked to be.
    QRect m_shownHandle;
};
