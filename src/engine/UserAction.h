#pragma once

// The painting screen's tool, as the toolkit sets it and the engine reads it when a stroke or a
// tap ends.
enum UserAction : int {
    UserActionBrush = 0,
    UserActionEraser = 1,
};
