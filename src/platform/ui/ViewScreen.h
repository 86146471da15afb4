#pragma once

#include "platform/MainScreen.h"

class QWidget;

// The screen a view is shown on, kept on the view itself: a controller marks the views it loads
// and the app its window, and a widget finds the screen through its ancestors, the way it finds
// its font. Widgets an interface file makes can ask in their constructor, since the file's root
// is marked before anything inside it is made.
class ViewScreen {
public:
    // The screen the nearest marked ancestor (or the widget itself) carries; the small screen at
    // scale 1 when none does.
    static MainScreen of(const QWidget *widget);
    // Marks a widget, and so everything inside it, as shown on the screen.
    static void mark(QWidget *widget, const MainScreen &screen);
};
