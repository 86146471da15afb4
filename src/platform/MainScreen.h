#pragma once

#include <QMetaType>
#include <QSizeF>

// The phone's main screen: its bounds in points and its scale (device pixels per point). main()
// chooses it once from the command line and the app hands it down to what it builds; the painting
// is exactly this size. A value, so that a test can build a screen of any size beside another.
class MainScreen {
public:
    // The small phone screen at scale 1.
    MainScreen() = default;
    // A scale that is not positive is taken as 1.
    MainScreen(QSizeF boundsInPoints, qreal scale)
        : m_bounds(boundsInPoints), m_scale(scale > 0.0 ? scale : 1.0)
    {}

    QSizeF bounds() const { return m_bounds; }
    qreal width() const { return m_bounds.width(); }
    qreal height() const { return m_bounds.height(); }
    qreal scale() const { return m_scale; }
    // Whether it is the tall phone screen (568 points high).
    bool is568h() const { return m_bounds.height() == 568.0; }

    bool operator==(const MainScreen &other) const = default;

private:
    QSizeF m_bounds{320.0, 480.0};
    qreal m_scale = 1.0;
};

Q_DECLARE_METATYPE(MainScreen)
