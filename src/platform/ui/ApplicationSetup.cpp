#include "platform/ui/ApplicationSetup.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ButtonAccessible.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/SliderAccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void ApplicationSetup::configure()
{
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    // The platform's own controls speak to screen readers as the standard ones do.
    QAccessible::installFactory(&Accessibility::factory);
    QAccessible::installFactory(&SliderAccessible::factory);
    QAccessible::installFactory(&ButtonAccessible::factory);
    // Focus rings follow the keyboard, from the moment the application object exists.
    qAddPreRoutine(&FocusRing::install);
}

bool ApplicationSetup::installTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The app speaks Chinese whatever the desktop's language, and so do Qt's own texts.
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qWarning("Qt's Chinese texts (qtbase_zh_CN) are not in %s: standard dialogs stay in "
                 "English",
                 qPrintable(folder));
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
