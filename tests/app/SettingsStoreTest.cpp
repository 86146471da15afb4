/*
 * Tests that the app's settings survive from one launch to the next. Each test writes values into
 * an ini file inside a temporary folder. It then builds a fresh AppDelegate that reads that file,
 * and checks the getters. The fixture's launch helper always works in the same order: initialize
 * on the store, then construct the delegate from the test environment, then loadStoredValues. The
 * store helper writes one key through its own UserDefaults object and synchronises it. A later
 * launch, which opens a new object on the same path, can then see the value.
 */
#include "app/AppDelegate.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"

#include "AppTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

class SettingsStore : public AppTest {
protected:
    // Every UserDefaults object in these tests is opened on this one file. That is how a value
    // saved through one object reaches the next launch.
    QString storePath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // A fresh launch: a new store object on the same file, defaults registered, values loaded.
    std::unique_ptr<AppDelegate> launch()
    {
        UserDefaults store(storePath());
        // initialize runs before the delegate exists and before any value is read. As the
        // DefaultsAreRegistered test shows, it may register nothing when something is already
        // stored.
        AppDelegate::initialize(store);
        auto app = std::make_unique<AppDelegate>(prepareEnvironment());
        app->loadStoredValues(store);
        return app;
    }

    void store(const QString &key, const QVariant &value)
    {
        UserDefaults s(storePath());
        s.setObject(value, key);
        // A fatal assertion in a void helper ends only the helper, not the calling test. A failed
        // write is still recorded as a failure.
        ASSERT_TRUE(s.synchronize());
    }

    // The settings under test, apart from the environment's.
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
    // Custom colour slots are numbered from one to five, and each one starts white.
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
        // One third and 1e-7 need every bit of the float kept through the file for the exact
        // comparisons below to hold.
        app->setCustomColor(3, {1.0f / 3.0f, 0.0f, 1e-7f, 1.0f});
        UserDefaults s(storePath());
        ASSERT_TRUE(app->saveSettings(s));
    }
    const auto app = launch();
    EXPECT_EQ(app->opacity(), 37);
    EXPECT_EQ(app->brushSize(), 12);
    EXPECT_EQ(app->eraserSize(), 60);
    EXPECT_FALSE(app->eyeDropperEnabled());
    EXPECT_EQ(app->brushColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(app->customColor(3), Color(1.0f / 3.0f, 0.0f, 1e-7f, 1.0f));
    // Slot 2 was never set, so it still reads as its default after the saved launch.
    EXPECT_EQ(app->customColor(2), Color::white());
}

TEST_F(SettingsStore, StoredNumbersOutsideTheirRangeKeepTheDefault)
{
    struct Case {
        const char *key;
        int stored;
        qreal scale;
        int expected;
        int (AppDelegate::*getter)() const;
    };
    // Each row stores one key alone and reads it back at the given screen scale. Opacity 1 and 100
    // are kept, while 0 and 101 fall back to 90. Eraser 60 is kept, while 61 and -5 give 50. Brush
    // size 100 is kept at scale 2.0 but falls back to 5 at scale 1.0, so the brush limit follows
    // the screen scale.
    const Case cases[] = {
        {"AppOpacity", 0, 1.0, 90, &AppDelegate::opacity},
        {"AppOpacity", 101, 1.0, 90, &AppDelegate::opacity},
        {"AppOpacity", 1, 1.0, 1, &AppDelegate::opacity},
        {"AppOpacity", 100, 1.0, 100, &AppDelegate::opacity},
        {"AppBrushSize", 0, 2.0, 5, &AppDelegate::brushSize},
        {"AppBrushSize", 100, 2.0, 100, &AppDelegate::brushSize},
        {"AppBrushSize", 100, 1.0, 5, &AppDelegate::brushSize},
        {"AppBrushSize", 50, 1.0, 50, &AppDelegate::brushSize},
        {"AppEraserSize", 60, 1.0, 60, &AppDelegate::eraserSize},
        {"AppEraserSize", 61, 1.0, 50, &AppDelegate::eraserSize},
        {"AppEraserSize", -5, 1.0, 50, &AppDelegate::eraserSize},
    };
    for (const Case &c : cases) {
        // The file, the screen and the environment are all rebuilt for every row, so no earlier
        // row's value or scale reaches this launch.
        QFile::remove(storePath());
        phoneScreen = MainScreen({320, 480}, c.scale);
        environment.reset();
        store(QString::fromLatin1(c.key), c.stored);
        const auto app = launch();
        // The getter is called through a member-function pointer, so one loop covers all three
        // settings.
        EXPECT_EQ(((*app).*c.getter)(), c.expected) << c.key << " " << c.stored << " @" << c.scale;
    }
}

TEST_F(SettingsStore, MalformedColourArraysKeepTheDefault)
{
    // None of these is four numbers: an empty list, one number, three numbers, and a string in
    // place of a component.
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
        // The array's size is printed so a failing row can be told apart.
        EXPECT_EQ(app->brushColor(), Color::black()) << array.size();
        EXPECT_EQ(app->customColor(5), Color::white()) << array.size();
    }
}

TEST_F(SettingsStore, DefaultsAreRegisteredOnlyUntilTheFirstSave)
{
    store(QStringLiteral("AppBrushColor"), AppDelegate::uicolorToArray({1, 0, 0, 1}));
    UserDefaults s(storePath());
    AppDelegate::initialize(s);
    // With a brush colour already stored, initialize leaves opacity unset in the store. Opacity 90
    // below therefore comes from loadStoredValues itself.
    EXPECT_FALSE(s.objectForKey(QStringLiteral("AppOpacity")).isValid());
    // Nothing under the eye-dropper key then reads as off.
    AppDelegate app(prepareEnvironment());
    app.loadStoredValues(s);
    EXPECT_FALSE(app.eyeDropperEnabled());
    EXPECT_EQ(app.opacity(), 90);
}

TEST_F(SettingsStore, ColourArrayRoundTripIsExact)
{
    // Components such as 1e-38, 0.999999 and 0.123456789 check that the array keeps each float
    // exactly, both in memory and after a trip through the file.
    const Color colors[] = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.0f, 1.0f, 0.999999f, 0.5f}, {1e-38f, 0.7f, 0.123456789f, 0.0f}};
    for (const Color &c : colors) {
        const QVariantList array = AppDelegate::uicolorToArray(c);
        ASSERT_EQ(array.size(), 4);
        EXPECT_EQ(AppDelegate::uicolorWithArray(array), c);
        store(QStringLiteral("AppCustomColor1"), array);
        UserDefaults s(storePath());
        // A new object reads the key back, so the values pass through the file on disk.
        EXPECT_EQ(AppDelegate::uicolorWithArray(s.arrayForKey(QStringLiteral("AppCustomColor1"))), c);
    }
}

TEST_F(SettingsStore, EyeDropperWrittenAsOneReadsBackOn)
{
    // A brush colour is stored first, as in the test above, so the eye-dropper value comes from
    // the stored integer 1 rather than a registered boolean.
    store(QStringLiteral("AppBrushColor"), AppDelegate::uicolorToArray(Color::black()));
    store(QStringLiteral("AppEyeDropperEnabled"), 1);
    EXPECT_TRUE(launch()->eyeDropperEnabled());
}
