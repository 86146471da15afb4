#pragma once

#include <QWidget>

class QFocusEvent;
class QKeyEvent;

class QSlider;

// A horizontal slider with a floating-point value, as on the phone: dragging gives fractional
// values, the value is always kept within [minimum, maximum], and valueChanged() reports only
// what the user does (setting the value in code sends nothing), like the phone's value-changed
// action. An interface file sets "minimum", "maximum" and "value", in that order.
//
// On a desktop the slider itself takes the keyboard focus (the track inside never does): the
// arrows move it by keyboardStep(), Page Up and Page Down by ten steps, Home and End to the ends,
// each reported like a drag. Screen readers see it as one slider with its value (SliderAccessible).
class Slider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(float maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(float value READ value WRITE setValue)
public:
    // Positions of the track per full range: fine enough that a drag lands between whole values.
    static constexpr int kSteps = 10000;

    explicit Slider(QWidget *parent = nullptr);

    float value() const { return m_value; }
    void setValue(float value);
    float minimum() const { return m_minimum; }
    void setMinimum(float minimum);
    float maximum() const { return m_maximum; }
    void setMaximum(float maximum);

    // The track the user drags, for styling and for driving the slider in tests.
    QSlider *track() const { return m_track; }
    // The value the track position stands for.
    float valueForPosition(int position) const;
    int positionForValue(float value) const;
    // One arrow key's move: a whole unit on ranges of ten units or more, else a hundredth.
    float keyboardStep() const;

signals:
    void valueChanged(float value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showFocusRing(bool show);
    void syncTrack();
    void trackMoved(int position);

    QSlider *m_track;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_value = 0.0f;
    bool m_syncing = false;
};
