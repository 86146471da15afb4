#include "UiTestSupport.h"

#include "platform/MainScreen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewLoader.h"
#include "platform/ui/ViewScreen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

class ViewControllerTest : public ::testing::Test {};

struct VariantCase {
    qreal screenHeight;
    const char *nibName;
    const char *expectedTitle;
    int expectedHeight;
    bool expectWarning;
};

TEST_F(ViewControllerTest, ChoosesTheLayoutVariantByScreenHeight)
{
    const VariantCase cases[] = {
        {480.0, "UiTestPanel", "plain", 480, false},
        {568.0, "UiTestPanel", "tall", 568, false},
        {568.0, "UiTestPlainOnly", "plain only", 480, true}, // tall variant missing: fallback
        {480.0, "UiTestPlainOnly", "plain only", 480, false},
        {480.0, "UiTestPanel-568h", "tall", 568, false}, // a tall name is taken as it is
        {568.0, "UiTestPanel-568h", "tall", 568, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.nibName) + " at height " + std::to_string(c.screenHeight));
        uitest::WarningCatcher warnings;
        ViewController controller(QString::fromLatin1(c.nibName));
        controller.setScreen(MainScreen({320.0, c.screenHeight}, 2.0));
        QLabel *title = controller.outlet<QLabel>(QStringLiteral("lbTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QString::fromLatin1(c.expectedTitle));
        EXPECT_EQ(controller.view()->height(), c.expectedHeight);
        EXPECT_EQ(!warnings.messages.isEmpty(), c.expectWarning)
            << warnings.messages.join('\n').toStdString();
    }
}

TEST_F(ViewControllerTest, OutletsAreFoundByNameAndType)
{
    ViewController controller(QStringLiteral("UiTestPanel"));
    EXPECT_NE(controller.outlet<QPushButton>(QStringLiteral("btnAction")), nullptr);
    EXPECT_EQ(controller.outlet<QWidget>(QStringLiteral("UiTestPanel")), controller.view());

    uitest::WarningCatcher warnings;
    EXPECT_EQ(controller.outlet<QLabel>(QStringLiteral("btnAction")), nullptr); // wrong type
    EXPECT_EQ(controller.outlet<QLabel>(QStringLiteral("lbMissing")), nullptr);
    EXPECT_EQ(warnings.messages.size(), 2);
}

TEST_F(ViewControllerTest, MissingInterfaceFileWarnsAndGivesAnEmptyScreenSizedView)
{
    uitest::WarningCatcher warnings;
    ViewController controller(QStringLiteral("UiTestNoSuchFile"));
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_EQ(controller.view()->size(), QSize(320, 480));
    ASSERT_FALSE(warnings.messages.isEmpty());
    EXPECT_TRUE(warnings.messages.first().contains(QLatin1String("UiTestNoSuchFile")));
}

class UiTestCustomView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString badge READ badge WRITE setBadge)
public:
    explicit UiTestCustomView(QWidget *parent = nullptr) : QWidget(parent) {}
    QString badge() const { return m_badge; }
    void setBadge(const QString &badge) { m_badge = badge; }

private:
    QString m_badge;
};

TEST_F(ViewControllerTest, RegisteredViewClassesAreBuiltFromInterfaceFiles)
{
    ViewLoader::registerViewClass<UiTestCustomView>(QStringLiteral("UiTestCustomView"));
    ViewController controller(QStringLiteral("UiTestCustom"));
    auto *root = qobject_cast<UiTestCustomView *>(controller.view());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->badge(), QStringLiteral("from file"));
    auto *inner = controller.outlet<UiTestCustomView>(QStringLiteral("innerView"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parentWidget(), root);
    EXPECT_EQ(inner->geometry(), QRect(0, 400, 320, 80));
}

// Gives the custom view class a factory of its own loader, with something of this controller's.
class OwnFactoryController : public ViewController {
public:
    OwnFactoryController(const QString &nibName, QString maker)
        : ViewController(nibName), m_maker(std::move(maker))
    {}

protected:
    void prepareLoader(ViewLoader &loader) override
    {
        loader.setViewFactory(QStringLiteral("UiTestCustomView"), [this](QWidget *parent) {
            auto *view = new UiTestCustomView(parent);
            view->setProperty("maker", m_maker);
            return view;
        });
    }

private:
    QString m_maker;
};

// A controller's own factory builds every view of its class in the file, ahead of the registered
// one, and reaches no other controller's loading.
TEST_F(ViewControllerTest, AControllersOwnFactoryBuildsItsViewsAndOnlyItsOwn)
{
    ViewLoader::registerViewClass<UiTestCustomView>(QStringLiteral("UiTestCustomView"));
    OwnFactoryController first(QStringLiteral("UiTestCustom"), QStringLiteral("first"));
    OwnFactoryController second(QStringLiteral("UiTestCustom"), QStringLiteral("second"));
    ViewController plain(QStringLiteral("UiTestCustom"));
    const std::pair<ViewController *, QVariant> cases[] = {
        {&first, QStringLiteral("first")}, {&second, QStringLiteral("second")}, {&plain, {}}};
    for (const auto &[controller, maker] : cases) {
        auto *root = qobject_cast<UiTestCustomView *>(controller->view());
        ASSERT_NE(root, nullptr);
        auto *inner = controller->outlet<UiTestCustomView>(QStringLiteral("innerView"));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(root->property("maker"), maker);
        EXPECT_EQ(inner->property("maker"), maker);
        // What the file sets still reaches a view made by the controller's factory.
        EXPECT_EQ(root->badge(), QStringLiteral("from file"));
    }
}

// Remembers the screen the file's inner view could see while it was being made.
class ScreenRecordingController : public ViewController {
public:
    using ViewController::ViewController;
    MainScreen innerMadeFor;

protected:
    void prepareLoader(ViewLoader &loader) override
    {
        loader.setViewFactory(QStringLiteral("UiTestCustomView"), [this](QWidget *parent) {
            if (parent)
                innerMadeFor = ViewScreen::of(parent);
            return new UiTestCustomView(parent);
        });
    }
};

// The screen is handed down, never shared: controllers side by side build for their own screens,
// a controller made by another takes its maker's, and a view inside an interface file knows its
// screen while it is made.
TEST_F(ViewControllerTest, EachControllerBuildsForTheScreenItWasHanded)
{
    const MainScreen tall({320, 568}, 2.0);
    const MainScreen small({320, 480}, 1.0);
    ScreenRecordingController onTall(QStringLiteral("UiTestCustom"));
    onTall.setScreen(tall);
    ScreenRecordingController onSmall(QStringLiteral("UiTestCustom"));
    onSmall.setScreen(small);
    auto *made = new ScreenRecordingController(QStringLiteral("UiTestCustom"), &onTall);
    onSmall.view();
    onTall.view();
    made->view();
    EXPECT_EQ(onTall.innerMadeFor, tall);
    EXPECT_EQ(onSmall.innerMadeFor, small);
    EXPECT_EQ(made->screen(), tall);
    EXPECT_EQ(made->innerMadeFor, tall);
    EXPECT_EQ(ViewScreen::of(onSmall.outlet<QWidget>(QStringLiteral("innerView"))), small);

    // Views made in code take the controller's screen too; a controller handed none has the
    // small screen at scale 1.
    ViewController inCode;
    inCode.setScreen(tall);
    EXPECT_EQ(inCode.view()->size(), QSize(320, 568));
    EXPECT_EQ(ViewScreen::of(inCode.view()), tall);
    ViewController unhanded;
    EXPECT_EQ(unhanded.screen(), MainScreen());
    EXPECT_EQ(unhanded.view()->size(), QSize(320, 480));
}

// Records the lifecycle calls in order.
class RecordingController : public ViewController {
public:
    using ViewController::ViewController;
    QStringList calls;
    QWidget *madeInCode = nullptr;

protected:
    void loadView() override
    {
        calls << "loadView";
        if (nibName().isEmpty()) {
            madeInCode = new QLabel(QStringLiteral("code"));
            setView(madeInCode);
        } else {
            ViewController::loadView();
        }
    }
    void viewDidLoad() override
    {
        calls << "viewDidLoad";
        // Reaching the view from here must not load it again.
        view();
    }
    void viewWillAppear(bool) override { calls << "viewWillAppear"; }
    void viewDidAppear(bool) override { calls << "viewDidAppear"; }
    void viewWillDisappear(bool) override { calls << "viewWillDisappear"; }
    void viewDidDisappear(bool) override { calls << "viewDidDisappear"; }
};

TEST_F(ViewControllerTest, LifecycleFollowsLoadingShowingAndHiding)
{
    RecordingController controller(QStringLiteral("UiTestPanel"));
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_TRUE(controller.calls.isEmpty());

    QWidget *view = controller.view();
    controller.view();
    EXPECT_EQ(controller.calls, QStringList({"loadView", "viewDidLoad"}));

    // Shown as part of a window that is shown, then hidden directly, then shown with the window.
    QWidget window;
    view->setParent(&window);
    controller.calls.clear();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(controller.calls, QStringList({"viewWillAppear", "viewDidAppear"}));
    EXPECT_TRUE(controller.isAppeared());

    controller.calls.clear();
    view->hide();
    view->hide();
    EXPECT_EQ(controller.calls, QStringList({"viewWillDisappear", "viewDidDisappear"}));

    controller.calls.clear();
    view->show();
    EXPECT_EQ(controller.calls, QStringList({"viewWillAppear", "viewDidAppear"}));

    // A presenter's animated transition replaces the show event's callbacks.
    controller.calls.clear();
    controller.beginAppearanceTransition(false, true);
    view->hide();
    EXPECT_EQ(controller.calls, QStringList({"viewWillDisappear"}));
    controller.endAppearanceTransition();
    EXPECT_EQ(controller.calls, QStringList({"viewWillDisappear", "viewDidDisappear"}));
    view->setParent(nullptr); // the controller deletes its view
}

TEST_F(ViewControllerTest, ViewMadeInCode)
{
    RecordingController custom{QString()};
    EXPECT_EQ(custom.view(), custom.madeInCode);
    EXPECT_EQ(custom.calls, QStringList({"loadView", "viewDidLoad"}));

    ViewController plain;
    ASSERT_NE(plain.view(), nullptr);
    EXPECT_EQ(plain.view()->size(), QSize(320, 480));
}

TEST_F(ViewControllerTest, ControllerDeletesItsViewAndSurvivesItsDeletion)
{
    QPointer<QWidget> view;
    {
        ViewController controller(QStringLiteral("UiTestPanel"));
        view = controller.view();
    }
    EXPECT_TRUE(view.isNull());

    // A view deleted with the tree it was put in must not be deleted again.
    ViewController controller(QStringLiteral("UiTestPanel"));
    auto *parent = new QWidget;
    controller.view()->setParent(parent);
    delete parent;
    EXPECT_FALSE(controller.isViewLoaded());
}

} // namespace

#include "ViewControllerTest.moc"
