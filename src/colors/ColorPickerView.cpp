/*
 * Lets the user drag the picker's mixed colour onto the five saved-colour slots, and fills the
 * screen behind them. A touch handed to beginTrackingWithTouch starts a drag only when it lands on
 * the controller's selection swatch. After that, the continue, end and cancel calls forward to
 * touchesMoved, touchesEnded and touchesCancelled. A single ColorSwatchView block, made once and
 * reused, grows under the finger, follows it and is hidden when the drag ends. m_dragging and the
 * block's visibility together say whether a drag is live. Dropped colours go to the buttons, and
 * also to the AppHub when one is set.
 */
#include "colors/ColorPickerView.h"

#include "colors/ColorMath.h"
#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorSwatchView.h"
#include "session/AppHub.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>

ColorPickerView::ColorPickerView(QWidget *parent) : TrackingControl(parent)
{
    // It fills itself wholly: the screens under it need no repaint when its controls change.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ColorSlotButton *ColorPickerView::colorBtn(int slot) const
{
    // Any number outside 1 to 5 gives nullptr, so callers can pass keyboard or loop numbers
    // without checking them first.
    if (slot < 1 || slot > 5)
        return nullptr;
    return findChild<ColorSlotButton *>(QStringLiteral("colorBtn%1").arg(slot));
}

QWidget *ColorPickerView::selectionView() const
{
    if (m_colorPickerViewController)
        return m_colorPickerViewController->selectionView();
    return nullptr;
}

bool ColorPickerView::isMovingBlockShown() const
{
    return m_movingBlock && !m_movingBlock->isHidden();
}

void ColorPickerView::initButtons()
{
    AppHub *hub = m_hub;
    if (!hub)
        return;
    for (int slot = 1; slot <= 5; ++slot)
        if (ColorSlotButton *button = colorBtn(slot))
            button->setBackgroundColor(hub->customColor(slot));
}

void ColorPickerView::loadMovingBlock(QPointF point)
{
    if (!m_movingBlock) {
        // Made lazily on the first drag as a child of this view, then only hidden and reused,
        // never deleted here.
        m_movingBlock = new ColorSwatchView(this);
        m_movingBlock->setBorderColor(Qt::white);
        m_movingBlock->setBorderWidth(2.0);
        m_movingBlock->setCornerRadius(6.0);
        m_movingBlock->hide();
    }
    // If the selection is not a ColorSwatchView, the block keeps whatever colour it last had.
    if (auto *selection = qobject_cast<ColorSwatchView *>(selectionView()))
        m_movingBlock->setBackgroundColor(selection->backgroundColor());
    // A grow still running from an earlier press would otherwise keep writing its old geometry
    // over the new one.
    if (m_blockAnimation)
        m_blockAnimation->stop();
    // The block grows out of the finger into a square centred on it.
    const QPoint p = point.toPoint();
    const QRect start(p, QSize(0, 0));
    // For example, point (100, 200) with kBlockSize 80 ends as the 80×80 square whose top left is
    // (60, 160).
    const QRect end(p - QPoint(kBlockSize / 2, kBlockSize / 2), QSize(kBlockSize, kBlockSize));
    m_movingBlock->setGeometry(start);
    m_movingBlock->show();
    m_movingBlock->raise();
    auto *grow = new QPropertyAnimation(m_movingBlock, "geometry", this);
    grow->setDuration(kBlockAnimationMs);
    grow->setStartValue(start);
    grow->setEndValue(end);
    m_blockAnimation = grow;
    // DeleteWhenStopped frees the animation when it finishes or is stopped; the QPointer then
    // reads null, which every stop check relies on.
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void ColorPickerView::touchesBegan(QPointF location)
{
    QWidget *selection = selectionView();
    // The selection's geometry is in its parent's coordinates, so this test matches the finger
    // only where that parent is this view.
    if (!selection || !colormath::rectContains(QRectF(selection->geometry()), location))
        return;
    m_dragging = true;
    loadMovingBlock(location);
}

void ColorPickerView::touchesMoved(QPointF location)
{
    if (!isMovingBlockShown())
        return;
    // A move during the 200 ms grow cuts it short and snaps the block to full size under the
    // finger.
    if (m_blockAnimation)
        m_blockAnimation->stop();
    const QPoint p = location.toPoint();
    m_movingBlock->setGeometry(
        QRect(p - QPoint(kBlockSize / 2, kBlockSize / 2), QSize(kBlockSize, kBlockSize)));
}

void ColorPickerView::touchesEnded(QPointF location)
{
    m_dragging = false;
    if (!isMovingBlockShown())
        return;
    // The finger may lift a little away from its last movement: the block goes with it, so that
    // it lands where the finger leaves it.
    touchesMoved(location);
    const QPointF centre = QRectF(m_movingBlock->geometry()).center();
    const Color color = m_movingBlock->backgroundColor();
    AppHub *hub = m_hub;
    for (int slot = 1; slot <= 5; ++slot) {
        ColorSlotButton *button = colorBtn(slot);
        if (!button)
            continue;
        // mapTo gives the button's frame in this view's coordinates, however deeply the button is
        // nested, so it compares with the block's centre.
        const QRectF frame(button->mapTo(this, QPoint(0, 0)), button->size());
        if (!colormath::rectContains(frame, centre))
            continue;
        // Every slot whose frame holds the centre takes the colour; without a hub, only the button
        // changes.
        if (hub)
            hub->setCustomColor(slot, color);
        button->setBackgroundColor(color);
    }
    removeMovingBlock();
}

void ColorPickerView::saveSelectionToSlot(int slot)
{
    auto *selection = qobject_cast<ColorSwatchView *>(selectionView());
    ColorSlotButton *button = colorBtn(slot);
    if (!selection || !button)
        return;
    const Color color = selection->backgroundColor();
    if (AppHub *hub = m_hub)
        hub->setCustomColor(slot, color);
    button->setBackgroundColor(color);
}

void ColorPickerView::keyPressEvent(QKeyEvent *event)
{
    // A slot's own keys press it (take its colour); Ctrl+Enter stores the selection there.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        for (int slot = 1; slot <= 5; ++slot) {
            // Only the slot that has focus is saved; Ctrl+Enter anywhere else falls through to the
            // base handler.
            if (ColorSlotButton *button = colorBtn(slot); button && button->hasFocus()) {
                saveSelectionToSlot(slot);
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void ColorPickerView::touchesCancelled()
{
    m_dragging = false;
    removeMovingBlock();
}

void ColorPickerView::removeMovingBlock()
{
    if (m_blockAnimation)
        m_blockAnimation->stop();
    if (m_movingBlock)
        m_movingBlock->hide();
}

// ---------------------------------------------------------------------------------------------
// Input: a finger, or the mouse as one finger

bool ColorPickerView::beginTrackingWithTouch(QPointF location)
{
    // Not a drag from the swatch: the controls below get it (as the mouse, if need be).
    if (m_dragging)
        return false;
    touchesBegan(location);
    // The result says whether this touch starts a drag: true only when touchesBegan found it on
    // the selection.
    return m_dragging;
}

bool ColorPickerView::continueTrackingWithTouch(QPointF location)
{
    touchesMoved(location);
    // Always true; moves made while no block is shown are ignored inside touchesMoved.
    return true;
}

void ColorPickerView::endTrackingWithTouch(QPointF location)
{
    touchesEnded(location);
}

void ColorPickerView::cancelTrackingWithEvent()
{
    touchesCancelled();
}

void ColorPickerView::paintEvent(QPaintEvent *)
{
    // A full-screen modal screen: opaque, in the panels' dark grey.
    QPainter painter(this);
    // With WA_OpaquePaintEvent, Qt does not clear the background first, so this fill must cover
    // the whole rect.
    painter.fillRect(rect(), backgroundColor());
}
