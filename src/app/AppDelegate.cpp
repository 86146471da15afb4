#include "app/AppDelegate.h"

#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"

namespace {

const QString kOpacity = QStringLiteral("AppOpacity");
const QString kBrushSize = QStringLiteral("AppBrushSize");
const QString kEraserSize = QStringLiteral("AppEraserSize");
const QString kBrushColor = QStringLiteral("AppBrushColor");
const QString kEyeDropper = QStringLiteral("AppEyeDropperEnabled");

QString customColorKey(int slot)
{
    return QStringLiteral("AppCustomColor%1").arg(slot);
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::initialize(UserDefaults &store)
{
    if (store.objectForKey(kBrushColor).isValid())
        return;
    QVariantMap defaults{
        {kOpacity, 90},
        {kBrushSize, 5},
        {kEraserSize, 50},
        {kBrushColor, uicolorToArray(Color::black())},
        {kEyeDropper, true},
    };
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        defaults.insert(customColorKey(slot), uicolorToArray(Color::white()));
    store.registerDefaults(defaults);
}

void AppDelegate::loadStoredValues(const UserDefaults &store)
{
    const qint64 opacity = store.integerForKey(kOpacity);
    if (opacity >= 1 && opacity <= 100)
        m_opacity = static_cast<int>(opacity);

    const qint64 brushSize = store.integerForKey(kBrushSize);
    if (brushSize >= 1 && static_cast<double>(brushSize) <= 50.0 * MainScreen::scale())
        m_brushSize = static_cast<int>(brushSize);

    const qint64 eraserSize = store.integerForKey(kEraserSize);
    if (eraserSize >= 1 && eraserSize <= 60)
        m_eraserSize = static_cast<int>(eraserSize);

    m_eyeDropperEnabled = store.boolForKey(kEyeDropper);

    if (const auto color = uicolorWithArray(store.arrayForKey(kBrushColor)))
        m_brushColor = *color;
    for (int slot = 1; slot <= CustomColorCount; ++slot) {
        if (const auto color = uicolorWithArray(store.arrayForKey(customColorKey(slot))))
            m_customColors[slot - 1] = *color;
    }
}

bool AppDelegate::saveSettings(UserDefaults &store) const
{
    store.setInteger(m_opacity, kOpacity);
    store.setInteger(m_brushSize, kBrushSize);
    store.setInteger(m_eraserSize, kEraserSize);
    store.setInteger(m_eyeDropperEnabled ? 1 : 0, kEyeDropper);
    store.setObject(uicolorToArray(m_brushColor), kBrushColor);
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        store.setObject(uicolorToArray(m_customColors[slot - 1]), customColorKey(slot));
    return store.synchronize();
}

QVariantList AppDelegate::uicolorToArray(const Color &color)
{
    return {QVariant(color.red), QVariant(color.green), QVariant(color.blue), QVariant(color.alpha)};
}

std::optional<Color> AppDelegate::uicolorWithArray(const QVariantList &array)
{
    // Only the four-number layout is ever written; anything shorter is not a colour.
    if (array.size() < 4)
        return std::nullopt;
    float components[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        components[i] = array.at(i).toFloat(&ok);
        if (!ok)
            return std::nullopt;
    }
    return Color(components[0], components[1], components[2], components[3]);
}

Color AppDelegate::customColor(int slot) const
{
    return slot >= 1 && slot <= CustomColorCount ? m_customColors[slot - 1] : Color::white();
}

void AppDelegate::setCustomColor(int slot, const Color &value)
{
    if (slot >= 1 && slot <= CustomColorCount)
        m_customColors[slot - 1] = value;
}
