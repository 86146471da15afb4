#pragma once

// The application-wide input attributes, set in one place for the program and its tests alike,
// before the application object is created.
//
// A finger must work every control exactly as the mouse does. The painting surface takes touches
// itself (its gesture arena accepts them); every other control — buttons, sliders, the action
// sheet's buttons, the controls later screens add — gets a touch it does not handle as the mouse
// events Qt synthesizes from it. So mouse synthesis stays on, and touch synthesis from the mouse
// stays off (the gesture arena already takes the mouse as one finger).
//
// It also installs the accessibility interfaces of the platform's own controls, the rule that
// focus rings show only while the keyboard moves the focus, and, once the application object
// exists, Qt's own Chinese texts, so that the standard dialogs (the photo picker's file dialog)
// and context menus (a text field's copy and paste) speak the app's language.
class ApplicationSetup {
public:
    static void configure();
    // After the application object is made. False, logged, when Qt's translations are missing:
    // the standard texts then stay in English.
    static bool installTranslations();
};
