#pragma once

class ActionSheet;

// Receives the answer of an action sheet: the index of the button the user chose.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) = 0;
};
