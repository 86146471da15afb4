#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef VORLA_WITH_WIDGETS
#include "platform/ui/ApplicationSetup.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char **argv)
{
    // Every test runs headless; ctest sets this too, but a test binary started by hand should
    // not need a display either.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VORLA_WITH_WIDGETS
    // The same input attributes as the program, so that what a finger can reach is tested.
    ApplicationSetup::configure();
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
