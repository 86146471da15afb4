#pragma once

#include "platform/Color.h"

#include <QObject>
#include <QVariantList>

#include <optional>

class UserDefaults;

// The application delegate: the single place the panels read the drawing settings from and
// write them to, and the hub between the panels and the painting screen.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Registers the settings' defaults, unless settings were saved before.
    static void initialize(UserDefaults &store);

    // Fills the settings from the store, keeping the current value where a stored one is
    // out of range or malformed.
    void loadStoredValues(const UserDefaults &store);
    // Writes every setting and flushes the store; false when the store could not be written.
    bool saveSettings(UserDefaults &store) const;

    static QVariantList uicolorToArray(const Color &color);
    // The colour of a four-number array; nothing for any other array.
    static std::optional<Color> uicolorWithArray(const QVariantList &array);

    int opacity() const { return m_opacity; }
    void setOpacity(int value) { m_opacity = value; }
    int brushSize() const { return m_brushSize; }
    void setBrushSize(int value) { m_brushSize = value; }
    int eraserSize() const { return m_eraserSize; }
    void setEraserSize(int value) { m_eraserSize = value; }
    Color brushColor() const { return m_brushColor; }
    void setBrushColor(const Color &value) { m_brushColor = value; }
    bool eyeDropperEnabled() const { return m_eyeDropperEnabled; }
    void setEyeDropperEnabled(bool value) { m_eyeDropperEnabled = value; }

    // Slots 1 to 5 of the colour panel's custom colours.
    Color customColor(int slot) const;
    void setCustomColor(int slot, const Color &value);

    static constexpr int CustomColorCount = 5;

private:
    // Start from the registered defaults, so that a rejected stored value leaves a usable
    // setting rather than a zero brush.
    int m_opacity = 90;
    int m_brushSize = 5;
    int m_eraserSize = 50;
    Color m_brushColor = Color::black();
    bool m_eyeDropperEnabled = true;
    Color m_customColors[CustomColorCount] = {Color::white(), Color::white(), Color::white(),
                                              Color::white(), Color::white()};
};
