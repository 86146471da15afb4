#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

// A horizontally scrolling strip: its subviews lie on a content view of contentSize, of which the
// part at contentOffset shows. A finger or the mouse dragged across the strip scrolls it (even when
// the drag starts on a button), and so does the wheel; a thin indicator under the content shows
// where the visible part lies. The offset is kept within 0 .. content width - visible width.
//
// As on the phone, an animated change reports its new offset at once while the content glides.
class StripScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 300;
    // A press has to move this far (points) before it scrolls instead of staying a touch.
    static constexpr qreal kDragSlop = 6.0;

    explicit StripScrollView(QWidget *parent = nullptr);

    QWidget *contentView() const { return m_contentView; }
    void addSubview(QWidget *view);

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

private:
    class Indicator;

    QPointF clamped(QPointF offset) const;
    void showOffset(QPointF offset);
    void watch(QObject *object);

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
};
