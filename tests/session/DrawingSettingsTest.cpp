/*
 * Tests DrawingSettings against a UserDefaults file. Each launch in the SettingsStore fixture
 * builds a fresh store on the same file, registers defaults with DrawingSettings::initialize, and
 * loads values for a given screen scale. The store helper writes single raw keys to stand for
 * earlier saves. The tests cover first-start defaults, values returning after a save, out-of-range
 * numbers and malformed colour arrays falling back to defaults, when defaults get registered,
 * exact colour conversion, and the changed signal.
 */
#include "session/DrawingSettings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

class SettingsStore : public ::testing::Test {
protected:
    QString storePath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // A fresh launch: a new store object on the same file, defaults registered, values loaded,
    // on a screen of the given scale.
    std::unique_ptr<DrawingSettings> launch(qreal scale = 1.0)
    {
        // initialize runs before load, so keys absent from the file read as the registered
        // defaults.
        UserDefaults store(storePath());
        DrawingSettings::initialize(store);
        auto settings = std::make_unique<DrawingSettings>();
        settings->load(store, scale);
        return settings;
    }

    void store(const QString &key, const QVariant &value)
    {
        // Each write uses its own store and is synchronised at once, so the next launch reads it
        // from disk.
        UserDefaults s(storePath());
        s.setObject(value, key);
        ASSERT_TRUE(s.synchronize());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsStore, FirstStartUsesTheRegisteredDefaults)
{
    const auto app = launch();
    EXPECT_EQ(app->opacity(), 90);
    EXPECT_EQ(app->brushSize(), 5);
    EXPECT_EQ(app->eraserSize(), 50);
    EXPECT_EQ(app->brushColor(), Color::black());
    EXPECT_TRUE(app->eyeDropperEnabled());
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(app->customColor(slot), Color::white()) << slot;
}

TEST_F(SettingsStore, SavedValuesComeBackAtTheNextLaunch)
{
    {
        auto app = launch();
        app->setOpacity(37);
        app->setBrushSize(12);
        app->setEraserSize(60);
        app->setEyeDropperEnabled(false);
        app->setBrushColor({0.1f, 0.2f, 0.3f, 0.4f});
        // 1/3 and 1e-7 need full float precision, so the comparison below fails if the colour is
        // stored with fewer digits.
        app->setCustomColor(3, {1.0f / 3.0f, 0.0f, 1e-7f, 1.0f});
        UserDefaults s(storePath());
        ASSERT_TRUE(app->save(s));
    }
    const auto app = launch();
    EXPECT_EQ(app->opacity(), 37);
    EXPECT_EQ(app->brushSize(), 12);
    EXPECT_EQ(app->eraserSize(), 60);
    EXPECT_FALSE(app->eyeDropperEnabled());
    EXPECT_EQ(app->brushColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(app->customColor(3), Color(1.0f / 3.0f, 0.0f, 1e-7f, 1.0f));
    // Slot 2 was never set and keeps its default white.
    EXPECT_EQ(app->customColor(2), Color::white());
}

TEST_F(SettingsStore, StoredNumbersOutsideTheirRangeKeepTheDefault)
{
    struct Case {
        const char *key;
        int stored;
        qreal scale;
        int expected;
        int (DrawingSettings::*getter)() const;
    };
    // Opacity accepts 1 to 100. Brush size 100 is refused at scale 1.0 but accepted at 2.0, so its
    // upper bound grows with the scale. Eraser size accepts 60 but refuses 61 and -5.
    const Case cases[] = {
        {"AppOpacity", 0, 1.0, 90, &DrawingSettings::opacity},
        {"AppOpacity", 101, 1.0, 90, &DrawingSettings::opacity},
        {"AppOpacity", 1, 1.0, 1, &DrawingSettings::opacity},
        {"AppOpacity", 100, 1.0, 100, &DrawingSettings::opacity},
        {"AppBrushSize", 0, 2.0, 5, &DrawingSettings::brushSize},
        {"AppBrushSize", 100, 2.0, 100, &DrawingSettings::brushSize},
        {"AppBrushSize", 100, 1.0, 5, &DrawingSettings::brushSize},
        {"AppBrushSize", 50, 1.0, 50, &DrawingSettings::brushSize},
        {"AppEraserSize", 60, 1.0, 60, &DrawingSettings::eraserSize},
        {"AppEraserSize", 61, 1.0, 50, &DrawingSettings::eraserSize},
        {"AppEraserSize", -5, 1.0, 50, &DrawingSettings::eraserSize},
    };
    for (const Case &c : cases) {
        // Removing the file first keeps one case's stored value from leaking into the next case.
        QFile::remove(storePath());
        store(QString::fromLatin1(c.key), c.stored);
        const auto app = launch(c.scale);
        // The getter is called through a pointer to member, so one table covers all three values.
        EXPECT_EQ(((*app).*c.getter)(), c.expected) << c.key << " " << c.stored << " @" << c.scale;
    }
}

TEST_F(SettingsStore, MalformedColourArraysKeepTheDefault)
{
    // Empty, one-component, three-component and non-numeric arrays must all be refused.
    const QVariantList bad[] = {
        {},
        {0.5},
        {0.5, 0.5, 0.5},
        {QStringLiteral("red"), 0.0, 0.0, 1.0},
    };
    for (const QVariantList &array : bad) {
        QFile::remove(storePath());
        store(QStringLiteral("AppBrushColor"), array);
        store(QStringLiteral("AppCustomColor5"), array);
        const auto app = launch();
        EXPECT_EQ(app->brushColor(), Color::black()) << array.size();
        EXPECT_EQ(app->customColor(5), Color::white()) << array.size();
    }
}

TEST_F(SettingsStore, DefaultsAreRegisteredOnlyUntilTheFirstSave)
{
    // With a brush colour already stored, initialize registers nothing, so AppOpacity has no value
    // at all.
    store(QStringLiteral("AppBrushColor"), DrawingSettings::uicolorToArray({1, 0, 0, 1}));
    UserDefaults s(storePath());
    DrawingSettings::initialize(s);
    EXPECT_FALSE(s.objectForKey(QStringLiteral("AppOpacity")).isValid());
    // Nothing under the eye-dropper key then reads as off.
    DrawingSettings app;
    app.load(s, 1.0);
    // The eye dropper then reads as off from the missing key, while opacity still comes out as 90
    // through load's own fallback.
    EXPECT_FALSE(app.eyeDropperEnabled());
    EXPECT_EQ(app.opacity(), 90);
}

TEST_F(SettingsStore, ColourArrayRoundTripIsExact)
{
    // These include values near the float limits and values with more digits than a float holds,
    // testing that conversion is lossless both directly and through a saved file.
    const Color colors[] = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.0f, 1.0f, 0.999999f, 0.5f}, {1e-38f, 0.7f, 0.123456789f, 0.0f}};
    for (const Color &c : colors) {
        const QVariantList array = DrawingSettings::uicolorToArray(c);
        ASSERT_EQ(array.size(), 4);
        EXPECT_EQ(DrawingSettings::uicolorWithArray(array), c);
        store(QStringLiteral("AppCustomColor1"), array);
        UserDefaults s(storePath());
        EXPECT_EQ(DrawingSettings::uicolorWithArray(s.arrayForKey(QStringLiteral("AppCustomColor1"))), c);
    }
}

TEST_F(SettingsStore, EyeDropperWrittenAsOneReadsBackOn)
{
    // Storing a brush colour first stops initialize from registering defaults, so the true read
    // below comes from the stored 1 and not from a default.
    store(QStringLiteral("AppBrushColor"), DrawingSettings::uicolorToArray(Color::black()));
    store(QStringLiteral("AppEyeDropperEnabled"), 1);
    EXPECT_TRUE(launch()->eyeDropperEnabled());
}

TEST(DrawingSettings, SaysWhenAValueChangesAndOnlyThen)
{
    DrawingSettings settings;
    QSignalSpy changed(&settings, &DrawingSettings::changed);
    // Each setter is called twice. The first call sets a value different from the current one and
    // fires changed once; the repeat fires nothing.
    const std::function<void()> changes[] = {
        [&] { settings.setOpacity(40); },
        [&] { settings.setBrushSize(9); },
        [&] { settings.setEraserSize(20); },
        [&] { settings.setBrushColor({0.5f, 0.5f, 0.5f, 1.0f}); },
        [&] { settings.setEyeDropperEnabled(false); },
        [&] { settings.setCustomColor(5, Color::black()); },
    };
    for (const auto &change : changes) {
        const qsizetype before = changed.count();
        change();
        EXPECT_EQ(changed.count(), before + 1);
        change();
        EXPECT_EQ(changed.count(), before + 1) << "the same value again is no change";
    }
    changed.clear();
    // Slots 0 and CustomColorCount + 1 lie outside the range 1..CustomColorCount.
    settings.setCustomColor(0, Color::black());
    settings.setCustomColor(DrawingSettings::CustomColorCount + 1, Color::black());
    EXPECT_EQ(changed.count(), 0) << "a slot that does not exist keeps nothing";

    // A load that brings a different value says so too.
    QTemporaryDir dir;
    UserDefaults store(dir.filePath(QStringLiteral("prefs.ini")));
    store.setInteger(77, QStringLiteral("AppOpacity"));
    settings.load(store, 1.0);
    EXPECT_EQ(settings.opacity(), 77);
    // At least one signal is expected, since a load may change several values at once.
    EXPECT_GE(changed.count(), 1);
}
