#include "platform/ui/ApplicationSetup.h"

#include <QCoreApplication>

void ApplicationSetup::configure()
{
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
}
