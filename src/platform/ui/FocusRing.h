#pragma once

#include <QObject>

class QWidget;

// Decides when the focused control shows its ring: only while the keyboard moves the focus. Tab
// (or another key that moves the focus) turns rings on for its window; a mouse press or a touch
// anywhere in that window turns them off again, as on a desktop, so that a control pressed with
// the mouse or a finger never shows a ring, nor does the one the keyboard left earlier.
//
// The focused control carries the dynamic property "focusRing" (true while its ring shows), for
// style sheets to select on and for controls that draw their own ring to read through shows().
// Installed once for the application, when the application object is made.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static void install();
    // Whether the widget's ring shows now.
    static bool shows(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static void refresh(QWidget *widget);
};
