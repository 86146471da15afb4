/*
 * Stores the bounds in points and the scale, taking a scale that is not positive as 1.
 */
#include "platform/MainScreen.h"

void MainScreen::configure(QSizeF boundsInPoints, qreal scale)
{
    s_bounds = boundsInPoints;
    s_scale = scale > 0.0 ? scale : 1.0;
}
