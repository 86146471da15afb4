#include "platform/ui/ApplicationSetup.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ButtonAccessible.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/SliderAccessible.h"

#include <QAccessible>
#include <QCoreApplication>

void ApplicationSetup::configure()
{
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    // The platform's own controls speak to screen readers as the standard ones do.
    QAccessible::installFactory(&Accessibility::factory);
    QAccessible::installFactory(&SliderAccessible::factory);
    QAccessible::installFactory(&ButtonAccessible::factory);
    // Focus rings follow the keyboard, from the moment the application object exists.
    qAddPreRoutine(&FocusRing::install);
}
