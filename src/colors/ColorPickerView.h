#pragma once

#include "platform/ui/TrackingControl.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class AppHub;
class ColorPickerViewController;
class ColorSlotButton;
class ColorSwatchView;
class QPropertyAnimation;

// The colour picker's root view. Besides holding the screen's controls it lets the user drag the
// colour being mixed onto a saved-colour slot: a press on the selection view grows a block of that
// colour under the finger, the block follows the finger, and lifting it over slots stores the
// colour in every slot under the block's centre. A drag the system cancels removes the block.
// The finger is followed as a tracking control follows it; a contact elsewhere than on the
// selection passes on to the controls below.
class ColorPickerView : public TrackingControl {
    Q_OBJECT
public:
    static constexpr int kBlockSize = 80;
    static constexpr int kBlockAnimationMs = 200;
    // The panels' dark grey the screen fills itself with, behind all its controls.
    static QColor backgroundColor() { return QColor(34, 34, 37); }

    explicit ColorPickerView(QWidget *parent = nullptr);

    ColorPickerViewController *colorPickerViewController() const
    {
        return m_colorPickerViewController;
    }
    void setColorPickerViewController(ColorPickerViewController *controller)
    {
        m_colorPickerViewController = controller;
    }

    // Where the custom colours are kept; without one the slots only show what is dropped on them.
    void setHub(AppHub *hub) { m_hub = hub; }

    // Slots 1 to 5 (outlets "colorBtn1" ... "colorBtn5"); nullptr for any other number.
    ColorSlotButton *colorBtn(int slot) const;
    // Made on the first drag; shown while a drag is in progress.
    ColorSwatchView *movingBlock() const { return m_movingBlock; }
    bool isMovingBlockShown() const;

    // The slots show the hub's custom colours.
    void initButtons();
    void loadMovingBlock(QPointF point);

    void touchesBegan(QPointF location);
    void touchesMoved(QPointF location);
    void touchesEnded(QPointF location);
    void touchesCancelled();

    // What a drag of the selection onto the slot does: the keyboard's way, Ctrl+Enter on a slot.
    void saveSelectionToSlot(int slot);

protected:
    bool beginTrackingWithTouch(QPointF location) override;
    bool continueTrackingWithTouch(QPointF location) override;
    void endTrackingWithTouch(QPointF location) override;
    void cancelTrackingWithEvent() override;

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppHub *m_hub = nullptr;
    QWidget *selectionView() const;
    void removeMovingBlock();

    QPointer<ColorPickerViewController> m_colorPickerViewController;
    ColorSwatchView *m_movingBlock = nullptr;
    QPointer<QPropertyAnimation> m_blockAnimation;
    bool m_dragging = false;
};
