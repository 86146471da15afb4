#pragma once

#include <QImage>
#include <QRect>
#include <QSlider>
#include <QStyle>

// The track inside a Slider. Its value runs in thousands of positions per handle width, and a
// value set in code (as the colour picker sets its three components on every move of the wheel)
// mostly leaves the handle on the same pixel: only a change that moves the handle repaints, and
// then only the band the handle left, crossed and reached.
//
// The style sheet strokes the round handle's border anew on every paint, the dearest part of the
// track by far. A column of the track away from its ends shows what the style sheet draws over
// what lies beneath it, which depends on nothing but those pixels and on the column lying left of
// the handle (the filled part), under it, or right of it. So the track keeps the columns it last
// drew with the pixels beneath them, and where a band to redraw has the same pixels beneath in
// the same places, the kept columns go back as they are, with nothing stroked.
class SliderTrack : public QSlider {
    Q_OBJECT
public:
    explicit SliderTrack(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Everything besides the pixels beneath that the columns depend on.
    struct Key {
        QStyle::State state;
        QStyle::SubControls active;
        QSize track;
        QSize handle;
        int handleTop = 0;
        QVariant focusRing;
        qreal scale = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Key &) const = default;
    };
    // Columns of device pixels, the whole track high: what was beneath and what was drawn.
    struct Kept {
        Key key;
        QImage handleBeneath, handleShown;
        QImage fillBeneath, fillShown;
        QImage grooveBeneath, grooveShown;
    };

    QRect handleRect() const;
    // Puts back the kept columns over the band; false when it cannot, having drawn nothing.
    bool drawKept(QPainter &painter, const QImage &canvas, QRect band, QRect handle,
                  const Key &key);

    // Where the handle was when it was last drawn or last asked to be.
    QRect m_shownHandle;
    Kept m_kept;
};
