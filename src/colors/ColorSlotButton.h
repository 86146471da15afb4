#pragma once

#include "platform/Color.h"
#include "platform/ui/Button.h"

// A saved-colour slot: a button whose background colour is the colour it holds, kept exactly (the
// panel finds the brush colour among the slots by comparing components). A thin frame keeps light
// and dark colours visible on the panels; the button's images (the selection mark) lie on top.
class ColorSlotButton : public Button {
    Q_OBJECT
public:
    explicit ColorSlotButton(QWidget *parent = nullptr);

    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_backgroundColor = Color::white();
};
