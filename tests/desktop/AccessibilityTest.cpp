/*
 * Runs one accessibility check over many screens of the app. Each table row opens a screen through
 * the Screens fixture and answers the widget holding it, and the parameterized test walks that
 * widget's accessibility tree, collecting one line per problem. The walk skips hidden widgets and
 * passes through containers and image-only labels. It flags controls that have no name, no role,
 * or an interactive role without tab focus. The fixture's helpers answer null when a step does not
 * lead where expected, which the test reports as a screen that did not open.
 */
#include "app/AppDelegate.h"
#include "colors/ColorToolViewController.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StripScrollView.h"
#include "platform/ui/ViewController.h"
#include "sharing/MoreToolViewController.h"
#include "stamps/StampToolViewController.h"
#include "stamps/UIStampButton.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GallerySaveWait.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// A screen reader names every control of every screen, and the keyboard reaches every control
// that does something. One generic check walks the visible widgets of a screen; each row of the
// table below opens one screen (later screens are added as rows).
namespace {

// Roles of the controls that do something when used: each takes the keyboard focus.
bool isInteractive(QAccessible::Role role)
{
    // Roles outside this list, such as static text or a picture, are never checked against the
    // focus policy.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::ColorChooser:
    case QAccessible::Dial:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::Link:
    case QAccessible::Canvas:
        return true;
    default:
        return false;
    }
}

// Widgets that only hold others, or are Qt's own parts of a scroll area: a screen reader passes
// through them.
bool isContainer(const QWidget *widget)
{
    // Matched by exact class name, so a subclass of QWidget or QFrame is checked as a control;
    // only the plain classes pass through.
    const QString cls = QString::fromLatin1(widget->metaObject()->className());
    if (cls == QLatin1String("QWidget") || cls == QLatin1String("QFrame") ||
        cls == QLatin1String("QScrollArea") || cls == QLatin1String("QStackedWidget"))
        return true;
    // The match is by object name alone, whatever the widget's class.
    return widget->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

// What is wrong with one element of the accessibility tree and those under it, one line per
// control: the tree is what a screen reader walks, so a control's inner parts (a slider's track)
// are not controls of their own.
void check(QAccessibleInterface *iface, QStringList &found)
{
    // A non-widget element or a hidden widget returns here before its children are visited, so
    // nothing under a hidden panel is ever reported.
    auto *widget = qobject_cast<QWidget *>(iface->object());
    if (!widget || !widget->isVisible())
        return;
    const bool container = isContainer(widget);
    const auto *label = qobject_cast<QLabel *>(widget);
    // A picture alone is decoration; a text speaks for itself.
    const bool decoration = label && label->text().isEmpty() && label->accessibleName().isEmpty();
    // Containers and decorations are only left unreported; the walk below still descends into
    // their children.
    if (!container && !decoration) {
        // Each problem line begins with the class and the object name, for example QSlider "": no
        // accessible name.
        const QString what =
            QStringLiteral("%1 \"%2\"")
                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        const QString name = iface->text(QAccessible::Name);
        const QAccessible::Role role = iface->role();
        // A name made only of spaces counts as missing.
        if (name.trimmed().isEmpty())
            found << what + QStringLiteral(": no accessible name");
        // NoRole and Client are both reported as no role; the name, possibly empty, is quoted to
        // help find the control.
        if (role == QAccessible::NoRole || role == QAccessible::Client)
            found << what + QStringLiteral(": no role (\"%1\")").arg(name);
        // TabFocus is tested as a bit, so StrongFocus and WheelFocus, which include it, pass,
        // while ClickFocus and NoFocus fail.
        if (isInteractive(role) && !(widget->focusPolicy() & Qt::TabFocus))
            found << what + QStringLiteral(": \"%1\" takes no keyboard focus").arg(name);
    }
    // Children come from the accessibility tree, not the widget tree; a null child is skipped.
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i))
            check(child, found);
}

// An empty list means no problems; a root without an accessible interface is reported as a problem
// of its own.
QStringList problems(QWidget *root)
{
    QStringList found;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(root))
        check(iface, found);
    else
        found << QStringLiteral("the screen has no accessible interface");
    return found;
}

// Extends AppTest with the openers the rows call, most of which hand back null rather than failing
// when a step goes wrong.
class Screens : public AppTest {
public:
    void SetUp() override
    {
        // Set before launch so that the app started here sees it, and unset only after the base
        // TearDown, so the variable lasts as long as the app does.
        qputenv("VORLA_PHOTOS", dir.filePath(QStringLiteral("Photos")).toLocal8Bit());
        launch();
        // One pass of the event loop, so that work queued by the launch is handled before a row
        // opens its screen.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        AppTest::TearDown();
        qunsetenv("VORLA_PHOTOS");
    }

    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }

    // The screen presented over the toolkit, once its slide has finished.
    QWidget *presented() const
    {
        ViewController *modal = toolkit()->modalViewController();
        // Null when nothing is presented, or when it does not finish appearing within qWaitFor's
        // default wait.
        if (!modal || !QTest::qWaitFor([&] { return modal->isAppeared(); }))
            return nullptr;
        return modal->view();
    }

    // The tab's panel shows inside the window, so the whole window is what gets checked.
    QWidget *openTab(Button *tab)
    {
        tab->click();
        QCoreApplication::processEvents();
        return app->window();
    }

    NavigationController *openGallery(int entries)
    {
        // Each save waits until the gallery holds the painting, so the gallery opens with exactly
        // that many entries.
        for (int i = 0; i < entries; ++i)
            testsupport::saveToGalleryAndWait(*app);
        app->openGallery();
        // Called only to wait for the slide; its result is dropped, and the modal is read as a
        // navigation stack, null if it is another kind.
        presented();
        return qobject_cast<NavigationController *>(toolkit()->modalViewController());
    }

    MoreToolViewController *openMore()
    {
        // The More panel opens from the other tab; null when nothing slides in.
        otherTab();
        if (!presented())
            return nullptr;
        return qobject_cast<MoreToolViewController *>(toolkit()->moreToolViewController());
    }
    void otherTab() { toolkit()->otherBtn()->click(); }

    // The screen on top of the More panel's stack once it has slid in.
    QWidget *pushed(MoreToolViewController *more, void (MoreToolViewController::*open)())
    {
        if (!more)
            return nullptr;
        (more->*open)();
        NavigationController *stack = toolkit()->moreNavigationController();
        ViewController *top = stack ? stack->topViewController() : nullptr;
        // Null when the stack is missing, when nothing was pushed (the top is still the panel
        // itself), or when the pushed screen never appears.
        if (!top || top == more || !QTest::qWaitFor([top] { return top->isAppeared(); }))
            return nullptr;
        // The whole presented modal, stack included, is answered rather than only the pushed view.
        return presented();
    }

    BgToolViewController *backgroundPanel()
    {
        openTab(toolkit()->bgBtn());
        return qobject_cast<BgToolViewController *>(toolkit()->bgToolViewController());
    }

    // Opens the first gallery row: the cell's first button pushes the detail onto the same
    // navigation stack.
    GalleryDetailViewController *openDetail()
    {
        // Two paintings are saved so that the list has a row 0 to tap.
        NavigationController *navigation = openGallery(2);
        auto *list = qobject_cast<GalleryViewController *>(navigation->topViewController());
        if (!list || !list->cellForRow(0))
            return nullptr;
        list->cellForRow(0)->buttons().value(0)->click();
        QCoreApplication::processEvents();
        return qobject_cast<GalleryDetailViewController *>(navigation->topViewController());
    }
};

struct ScreenRow {
    const char *name;
    // Opens the screen and answers the widget that holds all of it.
    std::function<QWidget *(Screens &)> open;
};

// Each row becomes its own test. Rows that answer the window check every visible control on it,
// toolkit included.
const ScreenRow kScreens[] = {
    {"PaintingWithBrushPanel", [](Screens &s) { return s.app->window(); }},
    {"ColorPanel", [](Screens &s) { return s.openTab(s.toolkit()->colorBtn()); }},
    {"EraserPanel", [](Screens &s) { return s.openTab(s.toolkit()->eraseBtn()); }},
    {"UndoPanel", [](Screens &s) { return s.openTab(s.toolkit()->undoBtn()); }},
    {"StampPanel", [](Screens &s) { return s.openTab(s.toolkit()->stampBtn()); }},
    {"BackgroundPanel", [](Screens &s) { return s.openTab(s.toolkit()->bgBtn()); }},
    {"ToolkitHidden",
     [](Screens &s) {
         s.toolkit()->toggleButton()->click();
         // The event loop runs once so that the hidden toolkit is what the window shows when it is
         // checked.
         QCoreApplication::processEvents();
         return s.app->window();
     }},
    {"NewPaintingQuestion",
     [](Screens &s) -> QWidget * {
         s.toolkit()->newVorla();
         QCoreApplication::processEvents();
         // The question is looked for as an ActionSheet under the toolkit's view; null when none
         // appeared.
         return s.toolkit()->view()->findChild<ActionSheet *>();
     }},
    {"ColorPicker",
     [](Screens &s) -> QWidget * {
         s.openTab(s.toolkit()->colorBtn());
         auto *colors =
             qobject_cast<ColorToolViewController *>(s.toolkit()->colorToolViewController());
         // The picker opens from the colour panel's button named btnColorPicker; null when the
         // panel or the button is missing.
         auto *open =
             colors ? colors->view()->findChild<QAbstractButton *>(QStringLiteral("btnColorPicker"))
                    : nullptr;
         if (!open)
             return nullptr;
         open->click();
         return s.presented();
     }},
    {"StampPlacement",
     [](Screens &s) -> QWidget * {
         s.openTab(s.toolkit()->stampBtn());
         auto *stamps =
             qobject_cast<StampToolViewController *>(s.toolkit()->stampToolViewController());
         const QList<UIStampButton *> thumbnails =
             stamps ? stamps->scrollView()->findChildren<UIStampButton *>()
                    : QList<UIStampButton *>();
         // An empty stamp strip gives null; otherwise the first thumbnail starts a placement, and
         // the window is checked with it shown.
         if (thumbnails.isEmpty())
             return nullptr;
         thumbnails.first()->click();
         QCoreApplication::processEvents();
         return s.app->window();
     }},
    {"PhotoPicker",
     [](Screens &s) -> QWidget * {
         BgToolViewController *background = s.backgroundPanel();
         if (!background)
             return nullptr;
         // The background panel's own bgBtn opens the photo picker, which slides in as a modal.
         background->bgBtn()->click();
         return s.presented();
     }},
    {"BackgroundEditor",
     [](Screens &s) -> QWidget * {
         BgToolViewController *background = s.backgroundPanel();
         if (!background)
             return nullptr;
         // A plain 400x300 picture loaded as the preview opens the background editor without going
         // through the picker.
         QImage photo(400, 300, QImage::Format_ARGB32_Premultiplied);
         photo.fill(Qt::darkCyan);
         background->loadBgPreview(photo);
         return s.presented();
     }},
    {"MorePanel", [](Screens &s) -> QWidget * { return s.openMore() ? s.presented() : nullptr; }},
    {"Help", [](Screens &s) { return s.pushed(s.openMore(), &MoreToolViewController::openHelp); }},
    {"About",
     [](Screens &s) { return s.pushed(s.openMore(), &MoreToolViewController::openAbout); }},
    {"TencentWeiboComposer",
     [](Screens &s) -> QWidget * {
         MoreToolViewController *more = s.openMore();
         if (!more)
             return nullptr;
         more->uploadToQQWeibo();
         ViewController *composer = more->qqWeiboViewController();
         // The composer is waited on directly rather than through presented(), and only its own
         // view is checked.
         if (!composer || !QTest::qWaitFor([composer] { return composer->isAppeared(); }))
             return nullptr;
         return composer->view();
     }},
    {"GalleryEmpty",
     [](Screens &s) -> QWidget * { return s.openGallery(0) ? s.presented() : nullptr; }},
    {"GalleryList",
     [](Screens &s) -> QWidget * { return s.openGallery(5) ? s.presented() : nullptr; }},
    {"GalleryDetail",
     [](Screens &s) -> QWidget * { return s.openDetail() ? s.presented() : nullptr; }},
    {"GalleryDetailActions",
     [](Screens &s) -> QWidget * {
         GalleryDetailViewController *detail = s.openDetail();
         if (!detail)
             return nullptr;
         // The detail's action item opens an ActionSheet; only the sheet is checked.
         detail->actionItem()->click();
         QCoreApplication::processEvents();
         return detail->view()->findChild<ActionSheet *>();
     }},
};

// Names the row in a failure message, not its bytes.
void PrintTo(const ScreenRow &row, std::ostream *os)
{
    *os << row.name;
}

// Joins the fixture to the row parameter, so SetUp launches the app afresh for every row.
class EveryControl : public Screens, public ::testing::WithParamInterface<ScreenRow> {};

TEST_P(EveryControl, HasANameARoleAndTheFocusWhereItIsInteractive)
{
    // open runs in the test body, after SetUp has launched the app.
    QWidget *root = GetParam().open(*this);
    ASSERT_TRUE(root) << "the screen did not open";
    ASSERT_TRUE(root->isVisible());
    const QStringList found = problems(root);
    // All problems of a screen are reported together, one per line.
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryControl, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenRow> &row) {
                             // Test names come from the row's name field, so names must be unique
                             // and made only of letters, digits and underscores.
                             return std::string(row.param.name);
                         });

} // namespace
