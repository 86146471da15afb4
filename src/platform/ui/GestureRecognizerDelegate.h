#pragma once

#include <QPointF>

class GestureRecognizer;

// Lets the owner of a recognizer veto touches and allow two recognizers of one view to run at the
// same time. Both answers default to the phone's: every touch is received, no two run together.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;

    // position: where the touch landed, in the recognizer's view coordinates.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer,
                                                     QPointF position)
    {
        Q_UNUSED(recognizer)
        Q_UNUSED(position)
        return true;
    }

    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *recognizer,
                                                                GestureRecognizer *other)
    {
        Q_UNUSED(recognizer)
        Q_UNUSED(other)
        return false;
    }
};
