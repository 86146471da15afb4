#pragma once

#include "platform/Color.h"
#include "session/SettingsDefaults.h"

#include <QObject>
#include <QVariantList>

#include <optional>

class UserDefaults;

// The drawing settings the panels read and change and the next start comes back to: the brush's
// size, opacity and colour, the eraser's size, the eye dropper, the colour panel's custom colours.
// Every value starts from its registered default, so a stored value that is rejected leaves a
// usable setting rather than a zero brush.
class DrawingSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int CustomColorCount = 5;

    // The values a stored setting must lie in to be taken.
    static constexpr int MinOpacity = 1;
    static constexpr int MaxOpacity = 100;
    static constexpr int MinBrushSize = 1;
    // The brush's largest size in points; in pixels it grows with the screen's scale.
    static constexpr int MaxBrushPoints = 50;
    static constexpr int MinEraserSize = 1;
    static constexpr int MaxEraserSize = 60;

    explicit DrawingSettings(QObject *parent = nullptr);

    // Registers the settings' defaults, unless settings were saved before.
    static void initialize(UserDefaults &store);

    // Fills the settings from the store, keeping the current value where a stored one is out of
    // range or malformed. scale: the screen's, which bounds the brush's size.
    void load(const UserDefaults &store, qreal scale);
    // Writes every setting and flushes the store; false when the store could not be written.
    bool save(UserDefaults &store) const;

    static QVariantList uicolorToArray(const Color &color);
    // The colour of a four-number array; nothing for any other array.
    static std::optional<Color> uicolorWithArray(const QVariantList &array);

    int opacity() const { return m_opacity; }
    void setOpacity(int value);
    int brushSize() const { return m_brushSize; }
    void setBrushSize(int value);
    int eraserSize() const { return m_eraserSize; }
    void setEraserSize(int value);
    Color brushColor() const { return m_brushColor; }
    void setBrushColor(const Color &value);
    bool eyeDropperEnabled() const { return m_eyeDropperEnabled; }
    void setEyeDropperEnabled(bool value);

    // Slots 1 to CustomColorCount; any other slot reads white and keeps nothing.
    Color customColor(int slot) const;
    void setCustomColor(int slot, const Color &value);

signals:
    // A value is now different from what it was (set or loaded).
    void changed();

private:
    template <typename T> void assign(T &field, const T &value);

    int m_opacity = SettingsDefaults::opacity;
    int m_brushSize = SettingsDefaults::brushSize;
    int m_eraserSize = SettingsDefaults::eraserSize;
    Color m_brushColor = SettingsDefaults::brushColor;
    bool m_eyeDropperEnabled = SettingsDefaults::eyeDropperEnabled;
    Color m_customColors[CustomColorCount] = {
        SettingsDefaults::customColor, SettingsDefaults::customColor, SettingsDefaults::customColor,
        SettingsDefaults::customColor, SettingsDefaults::customColor};
};
