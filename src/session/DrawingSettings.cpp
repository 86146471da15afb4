/*
 * Keeps the drawing settings in memory and moves them to and from a UserDefaults store: initialize
 * registers defaults when the store has no brush colour, load copies each stored value that passes
 * its check, and save writes every field back and flushes. Every setter goes through assign, so
 * changed fires once for each field whose value really differs, and a load may emit it several
 * times or not at all. Colours are stored as four-number arrays of red, green, blue and alpha.
 */
#include "session/DrawingSettings.h"

#include "platform/UserDefaults.h"

namespace {

const QString kOpacity = QStringLiteral("AppOpacity");
const QString kBrushSize = QStringLiteral("AppBrushSize");
const QString kEraserSize = QStringLiteral("AppEraserSize");
const QString kBrushColor = QStringLiteral("AppBrushColor");
const QString kEyeDropper = QStringLiteral("AppEyeDropperEnabled");

// Slots count from 1, so slot 3 gives the key AppCustomColor3.
QString customColorKey(int slot)
{
    return QStringLiteral("AppCustomColor%1").arg(slot);
}

} // namespace

DrawingSettings::DrawingSettings(QObject *parent) : QObject(parent)
{}

template <typename T> void DrawingSettings::assign(T &field, const T &value)
{
    // Equal values return before the signal, so setting or loading what is already held emits
    // nothing.
    if (field == value)
        return;
    field = value;
    emit changed();
}

void DrawingSettings::initialize(UserDefaults &store)
{
    // The brush colour key stands for the whole set: when it already holds a value, nothing is
    // registered.
    if (store.objectForKey(kBrushColor).isValid())
        return;
    QVariantMap defaults{
        {kOpacity, SettingsDefaults::opacity},
        {kBrushSize, SettingsDefaults::brushSize},
        {kEraserSize, SettingsDefaults::eraserSize},
        {kBrushColor, uicolorToArray(SettingsDefaults::brushColor)},
        {kEyeDropper, SettingsDefaults::eyeDropperEnabled},
    };
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        defaults.insert(customColorKey(slot), uicolorToArray(SettingsDefaults::customColor));
    store.registerDefaults(defaults);
}

void DrawingSettings::load(const UserDefaults &store, qreal scale)
{
    // Read as 64 bits and checked before the narrowing cast, so a huge stored number is rejected
    // rather than wrapped into range.
    const qint64 opacity = store.integerForKey(kOpacity);
    if (opacity >= MinOpacity && opacity <= MaxOpacity)
        setOpacity(static_cast<int>(opacity));

    const qint64 brushSize = store.integerForKey(kBrushSize);
    // The upper limit is in pixels: at scale 2 a stored 100 is taken and 101 keeps the current
    // size.
    if (brushSize >= MinBrushSize && static_cast<double>(brushSize) <= MaxBrushPoints * scale)
        setBrushSize(static_cast<int>(brushSize));

    const qint64 eraserSize = store.integerForKey(kEraserSize);
    if (eraserSize >= MinEraserSize && eraserSize <= MaxEraserSize)
        setEraserSize(static_cast<int>(eraserSize));

    // The only setting taken without a range check.
    setEyeDropperEnabled(store.boolForKey(kEyeDropper));

    if (const auto color = uicolorWithArray(store.arrayForKey(kBrushColor)))
        setBrushColor(*color);
    for (int slot = 1; slot <= CustomColorCount; ++slot) {
        if (const auto color = uicolorWithArray(store.arrayForKey(customColorKey(slot))))
            setCustomColor(slot, *color);
    }
}

bool DrawingSettings::save(UserDefaults &store) const
{
    store.setInteger(m_opacity, kOpacity);
    store.setInteger(m_brushSize, kBrushSize);
    store.setInteger(m_eraserSize, kEraserSize);
    store.setInteger(m_eyeDropperEnabled ? 1 : 0, kEyeDropper);
    store.setObject(uicolorToArray(m_brushColor), kBrushColor);
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        store.setObject(uicolorToArray(m_customColors[slot - 1]), customColorKey(slot));
    // The answer comes from the flush alone; the individual writes report nothing.
    return store.synchronize();
}

QVariantList DrawingSettings::uicolorToArray(const Color &color)
{
    return {QVariant(color.red), QVariant(color.green), QVariant(color.blue),
            QVariant(color.alpha)};
}

std::optional<Color> DrawingSettings::uicolorWithArray(const QVariantList &array)
{
    // Only the four-number layout is ever written; anything shorter is not a colour.
    if (array.size() < 4)
        return std::nullopt;
    float components[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Each of the first four elements must convert to a number; elements past the fourth are
        // ignored.
        components[i] = array.at(i).toFloat(&ok);
        if (!ok)
            return std::nullopt;
    }
    return Color(components[0], components[1], components[2], components[3]);
}

void DrawingSettings::setOpacity(int value)
{
    assign(m_opacity, value);
}

void DrawingSettings::setBrushSize(int value)
{
    assign(m_brushSize, value);
}

void DrawingSettings::setEraserSize(int value)
{
    assign(m_eraserSize, value);
}

void DrawingSettings::setBrushColor(const Color &value)
{
    assign(m_brushColor, value);
}

void DrawingSettings::setEyeDropperEnabled(bool value)
{
    assign(m_eyeDropperEnabled, value);
}

Color DrawingSettings::customColor(int slot) const
{
    // Slots map to array indices one lower; slot 0 or 6 reads white.
    return slot >= 1 && slot <= CustomColorCount ? m_customColors[slot - 1] : Color::white();
}

void DrawingSettings::setCustomColor(int slot, const Color &value)
{
    if (slot >= 1 && slot <= CustomColorCount)
        assign(m_customColors[slot - 1], value);
}
