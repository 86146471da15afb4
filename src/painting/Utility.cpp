/*
 * Copies a colour's red, green and blue into an Rgb, dropping alpha.
 */
#include "painting/Utility.h"

Utility::Rgb Utility::rgbWithUIColor(const Color &color)
{
    return {color.red, color.green, color.blue};
}
