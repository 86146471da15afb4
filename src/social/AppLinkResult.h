#pragma once

// What became of a message handed to a network's own application.
enum class AppLinkResult {
    Sent,              // the application was opened with the message
    NotRegistered,     // this app has no identifier with the network (a setting is missing)
    NotInstalled,      // no application takes the network's URLs
    PictureNotWritten, // the picture could not be put where the application reads it
    NotOpened,         // the application is there but could not be opened
};
