#include "painting/Utility.h"

#include "platform/Documents.h"
#include "platform/MainScreen.h"

QString Utility::DocumentsPath()
{
    return Documents::path();
}

Utility::Rgb Utility::rgbWithUIColor(const Color &color)
{
    return {color.red, color.green, color.blue};
}

bool Utility::is568h()
{
    return MainScreen::height() == 568.0;
}
