#pragma once

#include "sharing/MoreToolViewController.h"

class PaintingDelegate;
class UserDefaults;

// The screens the More panel's rows open, made from the folders that own them: the gallery list
// on the painting (its mail account in settings), help, about, the Tencent Weibo composer.
class MoreScreens {
public:
    static MoreToolViewController::Screens make(UserDefaults *settings, PaintingDelegate *painting);
};
