#pragma once

#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace testsupport {

// Ctrl+S's save into the gallery, waited for to its end: true when it added an entry.
inline bool saveToGalleryAndWait(AppDelegate &app)
{
    QSignalSpy ended(&app, &AppDelegate::gallerySaveEnded);
    app.saveToGallery();
    // A refusal (a full gallery) ends at once, inside the call.
    if (ended.isEmpty() && !ended.wait(30000)) {
        ADD_FAILURE() << "the save into the gallery never ended";
        return false;
    }
    return ended.first().first().toBool();
}

} // namespace testsupport
