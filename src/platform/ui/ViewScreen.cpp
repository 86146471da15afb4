/*
 * Stores a MainScreen as a dynamic property on a widget and finds it by walking up from a widget
 * through its parents; the nearest marked widget wins, else a default MainScreen.
 */
#include "platform/ui/ViewScreen.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kProperty[] = "vorlaMainScreen";

} // namespace

MainScreen ViewScreen::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant marked = w->property(kProperty);
        if (marked.isValid())
            return marked.value<MainScreen>();
    }
    return {};
}

void ViewScreen::mark(QWidget *widget, const MainScreen &screen)
{
    if (widget)
        widget->setProperty(kProperty, QVariant::fromValue(screen));
}
