#pragma once

#include "sharing/MoreToolViewController.h"

class AppHub;
class Environment;
class PaintingDelegate;

// The screens the More panel's rows open, made from the folders that own them: the gallery list
// on the painting (its mail account in the settings, the password in the keyring), help, about,
// the Tencent Weibo composer.
class MoreScreens {
public:
    static MoreToolViewController::Screens make(const Environment &env, AppHub *hub,
                                                PaintingDelegate *painting);
};
