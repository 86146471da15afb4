#pragma once

#include "platform/Color.h"

#include <QWidget>

#include <optional>

// The eye dropper's loupe: a ring in the colour under the finger, with a cross hair whose
// centre pixel is left open so the sampled spot stays visible.
class EyeDropperView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Size = 150;

    explicit EyeDropperView(QWidget *parent = nullptr);

    // The colour of the ring; none when nothing could be sampled.
    const std::optional<Color> &dropperColor() const { return m_dropperColor; }
    void setDropperColor(std::optional<Color> color) { m_dropperColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Color> m_dropperColor;
};
