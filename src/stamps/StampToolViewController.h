#pragma once

#include "platform/ui/ViewController.h"
#include "session/ToolPanel.h"
#include "platform/ui/WeakDelegate.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

class AppHub;

class Button;
class PaintingDelegate;
class StampViewController;
class StripScrollView;
class UIStampButton;

// The toolkit's stamp tab: five group buttons and a scrolling strip with a thumbnail for each
// stamp of the chosen group, read from the catalogue "Stamps.plist". A thumbnail taken (as the
// finger lands) opens the placement overlay with its picture and shows OK and Cancel, which fix
// the stamp into the painting or discard it; a tab change discards it too.
class StampToolViewController : public ViewController, public ToolPanel {
    Q_OBJECT
public:
    static constexpr int kGroupCount = 5;
    // Thumbnails: 48-point buttons 5 points apart, starting 5 points in, 17 points down.
    static constexpr qreal kStampButtonSize = 48.0;
    static constexpr qreal kStampButtonGap = 5.0;
    static constexpr qreal kStampButtonTop = 17.0;
    static constexpr qreal kStripContentWidth = 800.0;
    static constexpr qreal kStripContentHeight = 50.0;

    // nibName: "StampToolView" (the tall variant is chosen by the screen).
    explicit StampToolViewController(AppHub *hub,
                                     const QString &nibName = QStringLiteral("StampToolView"),
                                     QObject *parent = nullptr);

    // The catalogue among the app's resources, unless another file is set before the view loads.
    static QString defaultCataloguePath();
    QString cataloguePath() const { return m_cataloguePath; }
    void setCataloguePath(const QString &path) { m_cataloguePath = path; }

    // The placement overlay, which the application makes; not owned.
    StampViewController *stampViewController() const;
    void setStampViewController(StampViewController *controller);
    // The painting screen, for its zoom; not owned.
    PaintingDelegate *paintingDelegate() const;
    void setPaintingDelegate(PaintingDelegate *delegate) override;

    StripScrollView *scrollView() const { return m_scrollView; }
    // Groups 1 to 5; nullptr for any other number.
    Button *groupButton(int group) const;
    Button *btnOk() const { return m_btnOk; }
    Button *btnCancel() const { return m_btnCancel; }
    QColor groupBtnBgColor() const { return m_groupBtnBgColor; }
    // Group 1 to 5 as read from the catalogue; nothing for a group it does not have.
    std::optional<QVariantList> stampGroup(int group) const;
    // The thumbnails in the strip now, left to right.
    QList<UIStampButton *> stampButtons() const;
    // The thumbnail frame of stamp i in the strip.
    static QRectF stampButtonFrame(int index);
    // A stamp is being placed (OK and Cancel show).
    bool isPlacing() const;

    void initGroupButtons();
    void loadStamps();
    // Fills the strip with group n (1 to 5); any other number changes nothing.
    void loadStampGroup(int group);
    UIStampButton *populateStampButton(QRectF frame, const QString &thumb, const QString &filename);
    // Opens the placement with a picture from outside the strip (the clipboard) as a stamp, OK
    // and Cancel showing, in the middle of the screen; a picture larger than the screen is
    // scaled down to fit it. A pixel of the picture is a pixel of the screen, so a painting
    // copied and pasted keeps its size.
    void placePicture(const QImage &picture);
    // The same, centred on a point of the placement overlay (where a picture was dropped).
    void placePicture(const QImage &picture, QPointF at);
    // The picture at the screen's scale, scaled down (proportions kept) to fit the screen.
    QImage fitToScreen(const QImage &picture) const;
    // The picture scaled down (proportions kept) to fit within `pixels`, or as it is if it fits;
    // it touches no widget, so a worker may shrink a picture ahead of its placement.
    static QImage fitWithin(const QImage &picture, QSize pixels);
    // Discards the stamp being placed, if there is one.
    void cancel() override;
    void hideActionButtons() override;

public slots:
    void action(UIStampButton *sender);
    void groupButtonAction();
    void groupButton1Action();
    void groupButton2Action();
    void groupButton3Action();
    void groupButton4Action();
    void groupButton5Action();
    void okAction();
    void cancelAction();

protected:
    void viewDidLoad() override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    void openPlacement(const QImage &picture);
    void selectGroup(int group);
    void setStripContentSize(QSizeF size);

    StripScrollView *m_scrollView = nullptr;
    std::array<Button *, kGroupCount> m_groupButtons{};
    QColor m_groupBtnBgColor{Qt::transparent};
    Button *m_btnOk = nullptr;
    Button *m_btnCancel = nullptr;
    std::array<std::optional<QVariantList>, kGroupCount> m_stampGroups;
    QString m_cataloguePath = defaultCataloguePath();
    QPointer<StampViewController> m_stampViewController;
    WeakDelegate<PaintingDelegate> m_paintingDelegate;
};
