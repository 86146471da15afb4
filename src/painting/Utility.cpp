#include "painting/Utility.h"

#include "platform/Documents.h"
#include "platform/MainScreen.h"

QString Utility::DocumentsPath()
{
    return Documents::path();
}

bool Utility::is568h()
{
    return MainScreen::height() == 568.0;
}
