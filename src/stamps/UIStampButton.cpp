#include "stamps/UIStampButton.h"

UIStampButton::UIStampButton(QWidget *parent) : Button(parent)
{
    // Reachable from the keyboard (Space takes the stamp), without a click taking the focus
    // away from the placement.
    setFocusPolicy(Qt::TabFocus);
}
