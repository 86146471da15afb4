/*
 * Tests the stamp panel: how a catalogue is read into groups and stamp buttons, how the strip is
 * laid out, how a stamp is taken by finger, mouse or keyboard, and how OK, Cancel, a second stamp
 * or a tab switch ends a placement. Catalogues are built as property-list XML by entries(),
 * plist() and mixedCatalogue(), written to the fixture's temporary folder and passed to open().
 * Tests that need no particular catalogue use the app's own. The checks read the panel's buttons,
 * the overlay's state, the painting's undo stack and the canvas image.
 */
#include "StampFixture.h"

#include "TestSupport.h"

#include "engine/CanvasEditor.h"
#include "painting/BoardItem.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/StripScrollView.h"
#include "platform/ui/ZoomingScrollView.h"
#include "stamps/Stamp.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "stamps/UIStampButton.h"
#include "toolkit/ToolkitViewController.h"

#include <QGraphicsPixmapItem>
#include <QTest>

namespace {

const QString kThumb = QStringLiteral("stamp_1f600_thumb.png");
const QString kPicture = QStringLiteral("stamp_1f600.png");

// Entries get ids 1 to count and share one thumbnail and picture: entries(2) gives an array
// holding Id 1, then Id 2.
QByteArray entries(int count, const QString &filename = kPicture)
{
    QByteArray xml = "<array>";
    for (int i = 0; i < count; ++i)
        xml += entryXml(i + 1, kThumb, filename);
    return xml + "</array>";
}

QByteArray plist(const QByteArray &root)
{
    // Wraps a root element in the XML declaration and the plist element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + root + "</plist>";
}

// Group 1: ten stamps, group 2: one, group 3: missing, group 4: the empty string, group 5: an
// empty list.
QByteArray mixedCatalogue()
{
    // Group3 has no key at all, so groups 3, 4 and 5 cover a missing key, a string in place of an
    // array, and an empty array.
    return plist("<dict><key>Group1</key>" + entries(10) + "<key>Group2</key>" + entries(1) +
                 "<key>Group4</key><string></string><key>Group5</key><array/></dict>");
}

// The positions are listed in strip order and compared whole, so both the count and the order are
// checked.
std::vector<int> xsOf(const QList<UIStampButton *> &buttons)
{
    std::vector<int> xs;
    for (const UIStampButton *button : buttons)
        xs.push_back(button->x());
    return xs;
}

class StampPanel : public StampFixture {};

} // namespace

TEST_F(StampPanel, TheStripHoldsOneButtonPerStampAndIsJustWideEnough)
{
    // The catalogue is written before open() because its path is handed to the panel while the
    // screens are built.
    open(1.0, writeCatalogue(mixedCatalogue()));
    showStampTab();
    StampToolViewController *stamps = panel();
    ASSERT_TRUE(stamps->scrollView()->isVisible());

    // Buttons start at x 5 and step by 53, a 48-wide button plus a 5-point gap. Ten buttons span 5
    // to 482, giving a content width of 482 + 48 + 5 = 535; one gives 58; none leaves only the
    // 5-point margin.
    const struct {
        int group;
        std::vector<int> xs;
        qreal width;
    } cases[] = {
        {1, {5, 58, 111, 164, 217, 270, 323, 376, 429, 482}, 535},
        {2, {5}, 58},
        // No stamps: no buttons, and a strip too short to scroll.
        {3, {}, 5},
        {4, {}, 5},
        {5, {}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        // The real group button is clicked, so the group is chosen the way a user chooses it.
        clickAt(centreOf(stamps->groupButton(c.group)));
        EXPECT_TRUE(stamps->groupButton(c.group)->isSelected());
        const QList<UIStampButton *> buttons = stamps->stampButtons();
        EXPECT_EQ(xsOf(buttons), c.xs);
        for (const UIStampButton *button : buttons) {
            // Every button is 48 x 48 at y 17, whatever its group.
            EXPECT_EQ(button->geometry().topLeft().y(), 17);
            EXPECT_EQ(button->size(), QSize(48, 48));
            EXPECT_TRUE(button->isVisible()) << "the whole thumbnail shows in the strip";
            EXPECT_EQ(button->filename(), kPicture);
            EXPECT_FALSE(button->image().isNull());
            EXPECT_FALSE(button->accessibleName().isEmpty());
        }
        EXPECT_EQ(stamps->scrollView()->contentSize(), QSizeF(c.width, 50));
    }
    // stampGroup() gives nullopt for a missing or non-array group but an empty list for an empty
    // array, although the strip looks the same for both.
    EXPECT_EQ(stamps->stampGroup(3), std::nullopt);
    EXPECT_EQ(stamps->stampGroup(4), std::nullopt) << "the empty string is a missing group";
    EXPECT_EQ(stamps->stampGroup(5), QVariantList());
}

TEST_F(StampPanel, StartsOnGroupOneAndAGroupChosenTwiceHasNoDuplicates)
{
    open(1.0, writeCatalogue(mixedCatalogue()));
    showStampTab();
    StampToolViewController *stamps = panel();
    // The panel opens on group 1 with nothing being placed, so OK and Cancel start hidden.
    EXPECT_TRUE(stamps->groupButton(1)->isSelected());
    for (int group = 2; group <= 5; ++group)
        EXPECT_FALSE(stamps->groupButton(group)->isSelected());
    EXPECT_EQ(stamps->stampButtons().size(), 10);
    EXPECT_TRUE(stamps->btnOk()->isHidden());
    EXPECT_TRUE(stamps->btnCancel()->isHidden());

    // Choosing group 2 twice must rebuild the strip rather than add to it; both stampButtons() and
    // the widgets under the content view count one.
    stamps->groupButton2Action();
    stamps->groupButton2Action();
    EXPECT_EQ(stamps->stampButtons().size(), 1);
    EXPECT_EQ(stamps->scrollView()->contentView()->findChildren<UIStampButton *>().size(), 1);
    EXPECT_FALSE(stamps->groupButton(1)->isSelected());
    // 0 and 6 lie outside the five groups checked above, so loading them keeps group 2's strip.
    stamps->loadStampGroup(0);
    stamps->loadStampGroup(6);
    EXPECT_EQ(stamps->stampButtons().size(), 1) << "no such group: the strip is left alone";
}

TEST_F(StampPanel, ACatalogueThatIsNotADictionaryLeavesEveryGroupEmpty)
{
    // None of these parses to a dictionary of arrays. The last one is a dictionary whose group is
    // an integer, which counts as a missing group as well.
    const QByteArray catalogues[] = {
        QByteArray(),                                                // an empty file
        "not a property list",                                       // garbage
        plist(entries(3)),                                           // an array
        plist("<string>Group1</string>"),                            // a string
        plist("<dict><key>Group1</key><integer>3</integer></dict>"), // a group of another kind
    };
    int i = 0;
    for (const QByteArray &xml : catalogues) {
        SCOPED_TRACE(i++);
        // The panel is built on its own, outside the fixture's window; view() builds it as it
        // would be when shown, before the checks.
        StampToolViewController stamps(&hub);
        stamps.setCataloguePath(writeCatalogue(xml));
        stamps.view();
        for (int group = 1; group <= StampToolViewController::kGroupCount; ++group)
            EXPECT_EQ(stamps.stampGroup(group), std::nullopt);
        EXPECT_TRUE(stamps.stampButtons().isEmpty());
    }
    // A path with no file behaves like an unreadable catalogue: no buttons.
    StampToolViewController missing(&hub);
    missing.setCataloguePath(documents.filePath(QStringLiteral("no-such.plist")));
    missing.view();
    EXPECT_TRUE(missing.stampButtons().isEmpty());
}

TEST_F(StampPanel, EntriesReadTheirNumberFromANumberOrAString)
{
    // An id may be an integer or a digit string. A non-numeric string, the value 1 << 40
    // (1099511627776, too big for an int) and a missing id all give 0.
    const struct {
        QVariant id;
        int expected;
    } cases[] = {
        {QVariant(qint64(7)), 7},
        {QVariant(QStringLiteral("12")), 12},
        {QVariant(QStringLiteral("seven")), 0},
        {QVariant(qint64(1) << 40), 0},
        {QVariant(), 0},
    };
    for (const auto &c : cases) {
        QVariantMap entry{{QStringLiteral("Thumb"), kThumb},
                          {QStringLiteral("Filename"), kPicture}};
        if (c.id.isValid())
            entry.insert(QStringLiteral("Id"), c.id);
        // The Stamp is built straight from a variant map, the form a catalogue entry takes.
        const Stamp stamp{QVariant(entry)};
        EXPECT_EQ(stamp.id(), c.expected) << c.id.toString().toStdString();
        EXPECT_EQ(stamp.thumb(), kThumb);
        EXPECT_EQ(stamp.filename(), kPicture);
    }
    // An entry that is not a map gives id 0 and empty names.
    const Stamp notADictionary{QVariant(QStringLiteral("stamp"))};
    EXPECT_EQ(notADictionary.id(), 0);
    EXPECT_TRUE(notADictionary.filename().isEmpty());
}

TEST_F(StampPanel, TheAppsCatalogueHasFiveGroupsOfPicturesAtBothScales)
{
    // No catalogue path is set, so the app's own catalogue is used, and each of its images must
    // exist at both screen scales.
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        StampToolViewController stamps(&hub);
        stamps.setScreen(MainScreen({320, 480}, scale));
        stamps.view();
        for (int group = 1; group <= StampToolViewController::kGroupCount; ++group) {
            const std::optional<QVariantList> entries = stamps.stampGroup(group);
            ASSERT_TRUE(entries.has_value()) << group;
            EXPECT_GE(entries->size(), 8) << group;
            for (const QVariant &entry : *entries) {
                const Stamp stamp(entry);
                const QImage thumb = Images::named(stamp.thumb(), scale);
                const QImage picture = Images::named(stamp.filename(), scale);
                ASSERT_FALSE(thumb.isNull()) << stamp.thumb().toStdString();
                ASSERT_FALSE(picture.isNull()) << stamp.filename().toStdString();
                // Pictures must carry the requested scale as their ratio and measure 120 x 120
                // points; thumbnails must fit the 48-point button width.
                EXPECT_EQ(picture.devicePixelRatio(), scale);
                EXPECT_EQ(Images::pointSize(picture), QSizeF(120, 120));
                EXPECT_LE(Images::pointSize(thumb).width(), 48.0);
                EXPECT_GT(stamp.id(), 0);
            }
        }
        // The images the panel's own controls use must also exist at each scale.
        for (const char *name :
             {"emotionSelected", "starSelected", "animalSelected", "treeSelected", "hatSelected",
              "StampGroupBg", "emotion", "star", "animal", "tree", "hat"})
            EXPECT_FALSE(Images::named(QLatin1String(name), scale).isNull()) << name;
    }
}

TEST_F(StampPanel, AFingerOnAThumbnailStartsPlacingItAndASecondFixesTheFirst)
{
    open(1.0, writeCatalogue(mixedCatalogue()));
    showStampTab();
    StampToolViewController *stamps = panel();
    const QList<UIStampButton *> buttons = stamps->stampButtons();

    // Tapping a thumbnail opens the overlay with a 180 x 180 box at (0, 36) and shows OK and
    // Cancel, but draws nothing until the stamp is fixed.
    tapAt(centreOf(buttons.at(0)));
    EXPECT_TRUE(overlay->view()->isVisible());
    EXPECT_TRUE(overlay->isPlacing());
    EXPECT_EQ(overlay->boxFrame(), QRectF(0, 36, 180, 180));
    EXPECT_TRUE(stamps->btnOk()->isVisible());
    EXPECT_TRUE(stamps->btnCancel()->isVisible());
    EXPECT_TRUE(painting->canvasView()->getUndoStack().empty()) << "nothing is drawn yet";

    // The mouse takes the next one: the first is fixed where it stands.
    clickAt(centreOf(buttons.at(1)));
    EXPECT_EQ(painting->canvasView()->getUndoStack().size(), 1u);
    // Placement goes on with the new stamp, so OK stays visible.
    EXPECT_TRUE(overlay->isPlacing());
    EXPECT_TRUE(stamps->btnOk()->isVisible());

    // OK with a finger fixes the second and closes.
    tapAt(centreOf(stamps->btnOk()));
    // OK adds the second record, making two, and hides the overlay and both buttons.
    EXPECT_EQ(painting->canvasView()->getUndoStack().size(), 2u);
    EXPECT_FALSE(overlay->view()->isVisible());
    EXPECT_TRUE(stamps->btnOk()->isHidden());
    EXPECT_TRUE(stamps->btnCancel()->isHidden());
}

TEST_F(StampPanel, APictureThatCannotBeLoadedIsNotPlacedAndThePanelStaysUsable)
{
    // The first entry names files that do not exist and the second is valid, so a failure can be
    // checked next to a working stamp.
    const QByteArray xml =
        plist("<dict><key>Group1</key><array>" +
              entryXml(1, QStringLiteral("no-such-thumb.png"), QStringLiteral("no-such.png")) +
              entryXml(2, kThumb, kPicture) + "</array></dict>");
    open(1.0, writeCatalogue(xml));
    showStampTab();
    StampToolViewController *stamps = panel();
    const QList<UIStampButton *> buttons = stamps->stampButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.at(0)->image().isNull()) << "a thumbnail that is missing: no picture";

    // A picture that cannot be loaded stops before the overlay opens, and the hub records exactly
    // one banner.
    tapAt(centreOf(buttons.at(0)));
    EXPECT_FALSE(overlay->view()->isVisible());
    EXPECT_FALSE(overlay->isPlacing());
    EXPECT_TRUE(stamps->btnOk()->isHidden());
    EXPECT_EQ(hub.banners, QStringList{QStringLiteral("无法载入这个图章")});

    tapAt(centreOf(buttons.at(1)));
    EXPECT_TRUE(overlay->isPlacing());
    // A failed one while placing leaves the placement as it is.
    tapAt(centreOf(buttons.at(0)));
    EXPECT_TRUE(overlay->isPlacing());
    EXPECT_TRUE(stamps->btnOk()->isVisible());
    // The failed tap has neither fixed nor cancelled the stamp being placed.
    EXPECT_TRUE(painting->canvasView()->getUndoStack().empty());
}

TEST_F(StampPanel, ChoosingAStampWhileZoomedOutBringsThePaintingBackToZoomOne)
{
    open();
    showStampTab();
    // A zoom of 0.8 is set as at the end of a pinch, and mScale confirms it before the tap.
    painting->scrollView()->setZoomScale(0.8);
    painting->scrollViewDidEndZooming(painting->scrollView(), painting->boundView(), 0.8);
    ASSERT_FLOAT_EQ(painting->mScale(), 0.8f);
    // Taking a stamp resets the scale to 1 and the offset to 0. QTRY_COMPARE retries while
    // processing events, because the scroll view's zoom may reach 1 only later.
    tapAt(centreOf(panel()->stampButtons().at(0)));
    EXPECT_FLOAT_EQ(painting->mScale(), 1.0f);
    EXPECT_EQ(painting->offset(), QPointF(0, 0));
    QTRY_COMPARE(painting->scrollView()->zoomScale(), 1.0);
}

TEST_F(StampPanel, ATabSwitchDiscardsThePlacementAndOtherwiseChangesNothing)
{
    open();
    showStampTab();
    StampToolViewController *stamps = panel();
    // Nothing being placed: switching tabs leaves all as it was.
    clickAt(centreOf(toolkit->eraseBtn()));
    showStampTab();
    EXPECT_FALSE(overlay->view()->isVisible());

    // For each other tab, the third stamp is taken and then the tab is clicked. Each switch must
    // end the placement without fixing it, so after all five the undo stack is still empty and the
    // canvas transparent.
    for (Button *tab : {toolkit->paintBtn(), toolkit->colorBtn(), toolkit->undoBtn(),
                        toolkit->bgBtn(), toolkit->eraseBtn()}) {
        tapAt(centreOf(stamps->stampButtons().at(2)));
        ASSERT_TRUE(overlay->isPlacing());
        clickAt(centreOf(tab));
        EXPECT_FALSE(overlay->view()->isVisible());
        EXPECT_FALSE(overlay->isPlacing());
        EXPECT_TRUE(stamps->btnOk()->isHidden());
        EXPECT_TRUE(stamps->btnCancel()->isHidden());
        // The stamp tab is reopened so the next pass can tap a thumbnail again.
        showStampTab();
    }
    EXPECT_TRUE(painting->canvasView()->getUndoStack().empty());
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
}

TEST_F(StampPanel, CancelLeavesThePaintingAndItsHistoryAsTheyWere)
{
    open();
    showStampTab();
    StampToolViewController *stamps = panel();
    tapAt(centreOf(stamps->stampButtons().at(0)));
    ASSERT_TRUE(overlay->isPlacing());
    // Cancel leaves both stacks empty, so it adds no undo record and no redo record.
    clickAt(centreOf(stamps->btnCancel()));
    EXPECT_FALSE(overlay->view()->isVisible());
    EXPECT_TRUE(stamps->btnOk()->isHidden());
    EXPECT_TRUE(painting->canvasView()->getUndoStack().empty());
    EXPECT_TRUE(painting->canvasView()->getRedoStack().empty());
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
    // A second cancel with no placement must add no record.
    stamps->cancel(); // nothing placed: nothing happens
    EXPECT_TRUE(painting->canvasView()->getUndoStack().empty());
}

TEST_F(StampPanel, TheKeyboardTakesMovesFixesAndDiscardsAStamp)
{
    open();
    showStampTab();
    StampToolViewController *stamps = panel();
    UIStampButton *first = stamps->stampButtons().at(0);
    // Thumbnails take Tab focus so the keyboard can reach them; the group buttons, OK and Cancel
    // each carry an accessible name.
    EXPECT_EQ(first->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    for (int group = 1; group <= StampToolViewController::kGroupCount; ++group)
        EXPECT_FALSE(stamps->groupButton(group)->accessibleName().isEmpty());
    EXPECT_EQ(stamps->btnOk()->accessibleName(), QStringLiteral("确定"));
    EXPECT_EQ(stamps->btnCancel()->accessibleName(), QStringLiteral("取消"));

    // Space on a focused thumbnail takes the stamp as a tap does, and the keys then go to the
    // overlay's scroll view.
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(overlay->isPlacing());
    EXPECT_TRUE(overlay->scrollView()->hasFocus()) << "the placement takes the keys";
    // Shift+Right moves the box 10 points and plain Down moves it 1, from (0, 36) to (10, 37).
    QTest::keyClick(overlay->scrollView(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(overlay->scrollView(), Qt::Key_Down);
    EXPECT_EQ(overlay->boxFrame().topLeft(), QPointF(10, 37));
    // Return fixes the stamp, adding one record, and closes the overlay.
    QTest::keyClick(overlay->scrollView(), Qt::Key_Return);
    EXPECT_FALSE(overlay->view()->isVisible());
    EXPECT_TRUE(stamps->btnOk()->isHidden()) << "the panel's buttons go with the overlay";
    EXPECT_EQ(painting->canvasView()->getUndoStack().size(), 1u);

    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(overlay->isPlacing());
    // Escape discards the second placement, so the stack keeps its single record.
    QTest::keyClick(overlay->scrollView(), Qt::Key_Escape);
    EXPECT_FALSE(overlay->view()->isVisible());
    EXPECT_TRUE(stamps->btnOk()->isHidden());
    EXPECT_EQ(painting->canvasView()->getUndoStack().size(), 1u);
}
