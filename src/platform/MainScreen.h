#pragma once

#include <QSizeF>

// The phone's main screen: its bounds in points and its scale (device pixels per point).
// Chosen once at start-up from the command line; the painting is exactly this size.
class MainScreen {
public:
    static QSizeF bounds() { return s_bounds; }
    static qreal width() { return s_bounds.width(); }
    static qreal height() { return s_bounds.height(); }
    static qreal scale() { return s_scale; }
    // Whether it is the tall phone screen (568 points high).
    static bool is568h() { return s_bounds.height() == 568.0; }

    static void configure(QSizeF boundsInPoints, qreal scale);

private:
    static inline QSizeF s_bounds{320.0, 480.0};
    static inline qreal s_scale = 1.0;
};
