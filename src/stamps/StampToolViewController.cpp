/*
 * Runs the stamp tab. On view load it binds the outlets, wires the group, OK and Cancel buttons,
 * reads the catalogue once into five optional lists and fills the strip with group 1. A group
 * button clears the strip, moves the selection and rebuilds the thumbnails from the cached list
 * through Stamp. A thumbnail press, or placePicture for a picture from outside, goes through
 * openPlacement to the StampViewController overlay and shows OK and Cancel; isPlacing reads that
 * visibility back. OK and Cancel forward to the overlay's accept or dismiss and then hide both
 * buttons.
 */
#include "stamps/StampToolViewController.h"

#include "session/AppHub.h"
#include "session/PaintingDelegate.h"
#include "platform/PropertyList.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/StripScrollView.h"
#include "platform/ui/ViewLoader.h"
#include "stamps/Stamp.h"
#include "stamps/StampViewController.h"
#include "stamps/UIStampButton.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

namespace {

// One look per group, indexed by group number minus one: picture is the selected-state image name
// for Images::named, and name feeds the group button's and the thumbnails' accessible names.
struct GroupLook {
    const char *picture; // selected-state picture
    const char *name;    // what a screen reader says
};

// Entry i belongs to group i + 1, the same numbering as groupButton1Action to groupButton5Action
// and the catalogue keys Group1 to Group5.
const GroupLook kGroupLooks[StampToolViewController::kGroupCount] = {
    {"emotionSelected", "表情"}, {"starSelected", "星星"}, {"animalSelected", "动物"},
    {"treeSelected", "树木"},    {"hatSelected", "帽子"},
};

// Groups count from 1, so 0 and 6 are both rejected; callers index the arrays with group - 1 only
// after this check.
bool isGroupNumber(int group)
{
    return group >= 1 && group <= StampToolViewController::kGroupCount;
}

} // namespace

StampToolViewController::StampToolViewController(AppHub *hub, const QString &nibName,
                                                 QObject *parent)
    : ViewController(nibName, parent), m_hub(hub)
{
    // Registered by name so the view loader can build the interface file's StripScrollView and
    // Button outlets when the view loads.
    ViewLoader::registerViewClass<StripScrollView>(QStringLiteral("StripScrollView"));
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

QString StampToolViewController::defaultCataloguePath()
{
    return QStringLiteral(":/data/Stamps.plist");
}

StampViewController *StampToolViewController::stampViewController() const
{
    return m_stampViewController;
}

void StampToolViewController::setStampViewController(StampViewController *controller)
{
    m_stampViewController = controller;
}

PaintingDelegate *StampToolViewController::paintingDelegate() const
{
    return m_paintingDelegate.get();
}

void StampToolViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
}

Button *StampToolViewController::groupButton(int group) const
{
    // Group 3 gives m_groupButtons[2], which is still nullptr if the interface file lacked that
    // outlet.
    return isGroupNumber(group) ? m_groupButtons[std::size_t(group - 1)] : nullptr;
}

std::optional<QVariantList> StampToolViewController::stampGroup(int group) const
{
    return isGroupNumber(group) ? m_stampGroups[std::size_t(group - 1)] : std::nullopt;
}

QList<UIStampButton *> StampToolViewController::stampButtons() const
{
    if (!m_scrollView)
        return {};
    // Only direct children of the content view count; sorting by x makes list index match
    // on-screen order, left to right.
    QList<UIStampButton *> buttons = m_scrollView->contentView()->findChildren<UIStampButton *>(
        QString(), Qt::FindDirectChildrenOnly);
    std::sort(buttons.begin(), buttons.end(),
              [](const UIStampButton *a, const UIStampButton *b) { return a->x() < b->x(); });
    return buttons;
}

QRectF StampToolViewController::stampButtonFrame(int index)
{
    // Index 0 starts at x 5 and index 2 at 5 + 53 × 2 = 111; every frame is 48 × 48 at y 17.
    return {kStampButtonGap + (kStampButtonSize + kStampButtonGap) * index, kStampButtonTop,
            kStampButtonSize, kStampButtonSize};
}

bool StampToolViewController::isPlacing() const
{
    // Placement state is read from OK's visibility: openPlacement shows it and hideActionButtons
    // hides it. Without an OK outlet nothing counts as placing, so cancel() does nothing.
    return m_btnOk && !m_btnOk->isHidden();
}

// ---------------------------------------------------------------------------------------------
// Loading

void StampToolViewController::viewDidLoad()
{
    m_scrollView = outlet<StripScrollView>(QStringLiteral("scrollView"));
    // Outlets are named groupButton1 to groupButton5; a missing one stays nullptr and is skipped
    // below.
    for (int group = 1; group <= kGroupCount; ++group)
        m_groupButtons[std::size_t(group - 1)] =
            outlet<Button>(QStringLiteral("groupButton%1").arg(group));
    m_btnOk = outlet<Button>(QStringLiteral("btnOk"));
    m_btnCancel = outlet<Button>(QStringLiteral("btnCancel"));

    // Kept in group order so that loop index i connects button i to groupButton(i+1)Action.
    void (StampToolViewController::*const groupActions[kGroupCount])() = {
        &StampToolViewController::groupButton1Action, &StampToolViewController::groupButton2Action,
        &StampToolViewController::groupButton3Action, &StampToolViewController::groupButton4Action,
        &StampToolViewController::groupButton5Action};
    for (int i = 0; i < kGroupCount; ++i) {
        Button *button = m_groupButtons[std::size_t(i)];
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, groupActions[i]);
        button->setAccessibleName(QString::fromUtf8(kGroupLooks[i].name));
        button->setFocusPolicy(Qt::TabFocus);
    }
    const struct {
        Button *button;
        void (StampToolViewController::*action)();
        const char *name;
    } actions[] = {{m_btnOk, &StampToolViewController::okAction, "确定"},
                   {m_btnCancel, &StampToolViewController::cancelAction, "取消"}};
    for (const auto &a : actions) {
        if (!a.button)
            continue;
        connect(a.button, &QAbstractButton::clicked, this, a.action);
        a.button->setAccessibleName(QString::fromUtf8(a.name));
        a.button->setFocusPolicy(Qt::TabFocus);
        // Hidden from the start: they show only while a stamp is being placed.
        a.button->hide();
    }

    if (m_scrollView) {
        Accessibility::describe(m_scrollView, QStringLiteral("图章"), QAccessible::Pane);
        // 800 × 50 is only the starting size; loadStampGroup below replaces the width.
        setStripContentSize(QSizeF(kStripContentWidth, kStripContentHeight));
        m_scrollView->setShowsHorizontalScrollIndicator(true);
    }
    m_groupBtnBgColor = QColor(Qt::transparent);
    initGroupButtons();
    loadStamps();
    // loadStamps must come first, since loadStampGroup reads only the cached m_stampGroups.
    loadStampGroup(1);
}

void StampToolViewController::setStripContentSize(QSizeF size)
{
    m_scrollView->setContentSize(size);
    // The thumbnails reach below the content's height (to 65 points of 50): the content view
    // takes the strip's whole height so that they show whole.
    QWidget *content = m_scrollView->contentView();
    // The height only grows. A 70-point strip over 50-point content makes the content 70 tall.
    content->resize(content->width(), std::max(content->height(), m_scrollView->height()));
}

void StampToolViewController::initGroupButtons()
{
    // One plate, loaded once, serves as every group's selected background.
    const QImage plate = Images::named(QStringLiteral("StampGroupBg"), screen().scale());
    for (int i = 0; i < kGroupCount; ++i) {
        Button *button = m_groupButtons[std::size_t(i)];
        if (!button)
            continue;
        button->setImage(Images::named(QLatin1String(kGroupLooks[i].picture), screen().scale()),
                         Button::Selected);
        button->setBackgroundImage(plate, Button::Selected);
    }
    // Group 1 starts selected, matching the loadStampGroup(1) call in viewDidLoad.
    if (Button *first = groupButton(1))
        first->setSelected(true);
}

void StampToolViewController::loadStamps()
{
    // Cleared first, so an unreadable or malformed catalogue leaves every group empty rather than
    // keeping old lists.
    for (auto &group : m_stampGroups)
        group.reset();
    QFile file(m_cataloguePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past MaxInputSize hands the parser more than its limit whenever the file is
    // longer.
    const QByteArray data = file.read(PropertyList::MaxInputSize + 1);
    const Result<QVariant> root = PropertyList::fromData(data);
    // The root must be a dictionary; a string root is turned away even when canConvert accepts it.
    if (!root || !root->canConvert<QVariantMap>() || root->typeId() == QMetaType::QString)
        return;
    const QVariantMap catalogue = root->toMap();
    for (int group = 1; group <= kGroupCount; ++group) {
        const QVariant value = catalogue.value(QStringLiteral("Group%1").arg(group));
        // A group that is missing, an empty string or anything but a list has no stamps.
        if (value.typeId() == QMetaType::QVariantList)
            m_stampGroups[std::size_t(group - 1)] = value.toList();
    }
}

void StampToolViewController::loadStampGroup(int group)
{
    if (!isGroupNumber(group) || !m_scrollView)
        return;
    // One group's thumbnails at a time.
    qDeleteAll(stampButtons());
    // A missing group and an empty list both give a count of 0, so the strip ends empty.
    const std::optional<QVariantList> &entries = m_stampGroups[std::size_t(group - 1)];
    const int count = entries ? int(entries->size()) : 0;
    const QString groupName = QString::fromUtf8(kGroupLooks[group - 1].name);
    for (int i = 0; i < count; ++i) {
        const Stamp stamp(entries->at(i));
        UIStampButton *button =
            populateStampButton(stampButtonFrame(i), stamp.thumb(), stamp.filename());
        // The third stamp of group 2 is named "星星图章3"; numbering starts at 1.
        button->setAccessibleName(QStringLiteral("%1图章%2").arg(groupName).arg(i + 1));
    }
    // Wide enough for the last thumbnail and the gap after it; an empty group scrolls nowhere.
    const qreal width = kStampButtonGap + (kStampButtonSize + kStampButtonGap) * count;
    // Four stamps give 5 + 53 × 4 = 217 points and none gives 5; the current height is kept.
    setStripContentSize(QSizeF(width, m_scrollView->contentSize().height()));
    m_scrollView->setShowsHorizontalScrollIndicator(true);
}

UIStampButton *StampToolViewController::populateStampButton(QRectF frame, const QString &thumb,
                                                            const QString &filename)
{
    // Unparented until addSubview below; with no scroll view the caller owns the returned button.
    auto *button = new UIStampButton;
    button->setGeometry(frame.toRect());
    // A thumbnail that cannot be loaded leaves a button without a picture, which still works.
    button->setImage(Images::named(thumb, screen().scale()), Button::Normal);
    // The stamp is taken as the finger lands.
    connect(button, &QAbstractButton::pressed, this, [this, button] { action(button); });
    // The full picture's file name, which action() loads when the button is pressed.
    button->setFilename(filename);
    if (m_scrollView)
        m_scrollView->addSubview(button);
    return button;
}

// ---------------------------------------------------------------------------------------------
// Groups

void StampToolViewController::groupButtonAction()
{
    if (m_scrollView)
        qDeleteAll(stampButtons());
    // The selected look is the selected-state pictures; the background colour stays clear.
    for (Button *button : m_groupButtons)
        if (button)
            button->setSelected(false);
}

void StampToolViewController::selectGroup(int group)
{
    // Every selection is cleared before one is set, then the strip is rebuilt; an invalid group
    // leaves no button selected and the strip empty.
    groupButtonAction();
    if (Button *button = groupButton(group))
        button->setSelected(true);
    loadStampGroup(group);
}

void StampToolViewController::groupButton1Action()
{
    selectGroup(1);
}

void StampToolViewController::groupButton2Action()
{
    selectGroup(2);
}

void StampToolViewController::groupButton3Action()
{
    selectGroup(3);
}

void StampToolViewController::groupButton4Action()
{
    selectGroup(4);
}

void StampToolViewController::groupButton5Action()
{
    selectGroup(5);
}

// ---------------------------------------------------------------------------------------------
// Placing

void StampToolViewController::action(UIStampButton *sender)
{
    // As a QPointer the overlay reads null once destroyed, so a stale overlay is skipped here.
    StampViewController *overlay = m_stampViewController;
    if (!sender || !overlay)
        return;
    // A null image means the file could not be loaded at the screen's scale.
    const QImage picture = Images::named(sender->filename(), screen().scale());
    if (picture.isNull()) {
        // Nothing to place: the stamp being placed, if any, stays as it is.
        qWarning("The stamp picture %s could not be loaded", qPrintable(sender->filename()));
        if (AppHub *hub = m_hub)
            hub->notifyWithString(QStringLiteral("无法载入这个图章"));
        return;
    }
    // Strip stamps are neither fitted to the screen nor centred; they keep the box's starting
    // position set by the overlay's reset.
    openPlacement(picture);
}

void StampToolViewController::placePicture(const QImage &picture)
{
    if (picture.isNull() || !m_stampViewController)
        return;
    // Fitted before opening, so a screen-sized paste does not overrun the overlay.
    openPlacement(fitToScreen(picture));
    // A stamp from the strip starts at the top; a picture as large as the screen would then
    // hang off its bottom and right.
    m_stampViewController->centreOnScreen();
}

void StampToolViewController::placePicture(const QImage &picture, QPointF at)
{
    if (picture.isNull() || !m_stampViewController)
        return;
    openPlacement(fitToScreen(picture));
    // at is in the overlay view's coordinates; centreOn maps it into the container.
    m_stampViewController->centreOn(at);
}

QImage StampToolViewController::fitToScreen(const QImage &picture) const
{
    const qreal scale = screen().scale();
    // A 375 × 667-point screen at scale 2 allows 750 × 1334 pixels, so a 1000 × 1000 picture
    // becomes 750 × 750 and shows as 375 × 375 points.
    QImage fitted = fitWithin(picture, (screen().bounds() * scale).toSize());
    fitted.setDevicePixelRatio(scale);
    return fitted;
}

QImage StampToolViewController::fitWithin(const QImage &picture, QSize pixels)
{
    // Only shrinks: a picture within the limit in both directions is returned unscaled, never
    // enlarged.
    if (picture.width() > pixels.width() || picture.height() > pixels.height())
        return picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void StampToolViewController::openPlacement(const QImage &picture)
{
    StampViewController *overlay = m_stampViewController;
    // Callers have checked m_stampViewController already; it is used here without a check.
    overlay->view()->show();
    // Below zoom 1 the board is centred with margins that the stamp's position does not know.
    if (PaintingDelegate *painting = m_paintingDelegate.get();
        painting && painting->scaleForScrollView() < 1.0f)
        painting->resetScrollView(true);
    // The overlay is shown first because the reset gives its container focus only when the view is
    // visible.
    overlay->resetImageViewWithImage(picture);
    if (m_btnOk)
        m_btnOk->show();
    if (m_btnCancel)
        m_btnCancel->show();
}

void StampToolViewController::okAction()
{
    // The buttons are hidden even when the overlay is gone, so the tab never stays stuck in
    // placing.
    if (StampViewController *overlay = m_stampViewController)
        overlay->acceptAction();
    hideActionButtons();
}

void StampToolViewController::cancelAction()
{
    if (StampViewController *overlay = m_stampViewController)
        overlay->dismissAction();
    hideActionButtons();
}

void StampToolViewController::cancel()
{
    // Only a visible OK counts as placing, so a tab change without a stamp leaves the overlay
    // untouched.
    if (!isPlacing())
        return;
    cancelAction();
}

void StampToolViewController::hideActionButtons()
{
    if (m_btnOk)
        m_btnOk->hide();
    if (m_btnCancel)
        m_btnCancel->hide();
}
