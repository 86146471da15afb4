#include "platform/ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

void FocusRing::install()
{
    static QPointer<FocusRing> ring;
    if (ring || !qApp)
        return;
    ring = new FocusRing(qApp);
    qApp->installEventFilter(ring);
    connect(qApp, &QApplication::focusChanged, ring, [](QWidget *old, QWidget *now) {
        refresh(old);
        refresh(now);
    });
}

bool FocusRing::shows(const QWidget *widget)
{
    return widget && widget->hasFocus() &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusRing::refresh(QWidget *widget)
{
    if (!widget)
        return;
    const bool show = shows(widget);
    if (widget->property("focusRing").toBool() != show) {
        widget->setProperty("focusRing", show);
        // Style sheets read the property when the widget is polished again.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    widget->update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                refresh(QApplication::focusWidget());
            }
        }
        break;
    case QEvent::KeyRelease:
        // Whatever order the focus change and the window's attribute came in while the key was
        // down, the ring is right once it is up.
        refresh(QApplication::focusWidget());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
