#include <gtest/gtest.h>

#include <QtGlobal>

#include <utility>
#ifdef VORLA_WITH_WIDGETS
#include "platform/ui/ApplicationSetup.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// The sanitizers' settings for every test program, read by their runtimes before main() (the
// hooks are unused in a build without sanitizers). Leaks inside system libraries are suppressed,
// never ours; undefined behaviour stops the test.
// The runtime's watch on threads' dynamic storage is off: its guess at an old C library's block
// header matches an ordinary block by chance, depending only on where the heap placed it, and
// the leak checker then reads a wild range and dies after a test has passed.
namespace {
constexpr const char kAsanOptions[] = "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
constexpr const char kLsanOptions[] =
    "suppressions=" VORLA_LSAN_SUPPRESSIONS ":print_suppressions=0";
constexpr const char kUbsanOptions[] = "print_stacktrace=1:halt_on_error=1";
} // namespace

extern "C" const char *__asan_default_options() { return kAsanOptions; }
extern "C" const char *__lsan_default_options() { return kLsanOptions; }
extern "C" const char *__ubsan_default_options() { return kUbsanOptions; }

int main(int argc, char **argv)
{
    // Every test runs headless, also when started by hand; the programs a test starts (the app,
    // the backup saver) run with the same sanitizer settings.
    const std::pair<const char *, const char *> environment[] = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"ASAN_OPTIONS", kAsanOptions},
        {"LSAN_OPTIONS", kLsanOptions},
        {"UBSAN_OPTIONS", kUbsanOptions},
    };
    for (const auto &[name, value] : environment) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VORLA_WITH_WIDGETS
    // The same input attributes as the program, so that what a finger can reach is tested.
    ApplicationSetup::configure();
#endif
    TestApplication app(argc, argv);
#ifdef VORLA_WITH_WIDGETS
    ApplicationSetup::installTranslations();
#endif
    return RUN_ALL_TESTS();
}
