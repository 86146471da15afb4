#pragma once

#include "platform/Color.h"
#include "platform/ui/Button.h"

// A preset of the colour strip: the colour it stands for, shown by its background images.
class UIColorButton : public Button {
    Q_OBJECT
public:
    explicit UIColorButton(QWidget *parent = nullptr);

    Color color() const { return m_color; }
    void setColor(const Color &color) { m_color = color; }

private:
    Color m_color;
};
