#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

// A horizontally scrolling strip: its subviews lie on a content view of contentSize, of which the
// part at contentOffset shows. A finger or the mouse dragged across the strip scrolls it (even when
// the drag starts on a button, which then is not pressed), and so does the wheel; a thin indicator
// under the content shows where the visible part lies. A drag keeps the offset within
// 0 .. content width - visible width.
//
// As on the phone, an animated change reports its new offset at once while the content glides.
class StripScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 300;
    // A press has to move this far (points) before it scrolls instead of staying a touch.
    static constexpr qreal kDragSlop = 6.0;
    // How long a finger on a control has to rest before the control is pressed; a finger that
    // moves first scrolls without pressing it, one that lifts first presses and releases it.
    static constexpr int kDelayContentTouchesMs = 150;

    explicit StripScrollView(QWidget *parent = nullptr);

    QWidget *contentView() const { return m_contentView; }
    void addSubview(QWidget *view);
    // Scrolls as little as shows the whole of a widget of the content.
    void revealWidget(QWidget *widget);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    QPointF contentOffset() const { return m_contentOffset; }
    void setContentOffset(QPointF offset, bool animated = false);
    // The largest offset, for a content wider than the strip.
    QPointF maximumContentOffset() const;

    bool showsHorizontalScrollIndicator() const { return m_showsIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    class Indicator;

    QPointF clamped(QPointF offset) const;
    void showOffset(QPointF offset);
    void watch(QObject *object);
    void deliverPendingPress();

    QWidget *m_contentView;
    Indicator *m_indicator;
    QSizeF m_contentSize;
    QPointF m_contentOffset;
    QPointF m_shownOffset;
    bool m_showsIndicator = true;
    QColor m_backgroundColor{Qt::transparent};
    QPointer<QVariantAnimation> m_animation;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPointF m_pressOffset;
    QBasicTimer m_delayTimer;
    QPointer<QWidget> m_pendingTarget;
    QPointF m_pendingPosition;
    bool m_resending = false;
};
