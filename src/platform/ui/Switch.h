#pragma once

#include <QAbstractButton>

// An on/off switch in the phone's manner: a rounded track, green when on, with a white knob.
// A tap or a click flips it, as Space does while it has the focus; every flip is toggled().
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
