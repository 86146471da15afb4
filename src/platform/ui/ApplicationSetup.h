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
// It also installs the accessibility interfaces of the platform's own controls, and the rule that
// focus rings show only while the keyboard moves the focus.
class ApplicationSetup {
public:
    static void configure();
};
