/*
 * Implements a row of the More panel. The constructor builds an icon label and a text label, tags
 * them for viewWithTag, and lets mouse presses pass through them to the cell; layOut places them
 * on each resize. paintEvent draws the background (white or highlighted), the separator, the
 * keyboard focus ring and the chevron. The mouse handlers track one left press through m_pressed,
 * lighting the row while the pointer stays inside and emitting selected on a release inside;
 * Return, Enter and Space emit it at once.
 */
#include "sharing/ImageCell.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/FocusRing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kIconSize = 24;
constexpr int kLabelX = 40;
constexpr int kLabelWidth = 220;
constexpr int kLabelHeight = 20;

} // namespace

ImageCell::ImageCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier)
{
    setObjectName(reuseIdentifier);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);

    m_imageView = new QLabel(this);
    // viewWithTag finds the labels through this property; being transparent to the mouse, they
    // pass presses to the cell, so the whole row answers a tap.
    m_imageView->setProperty("tag", kImageTag);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setAlignment(Qt::AlignCenter);

    m_label = new QLabel(this);
    m_label->setProperty("tag", kLabelTag);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(16);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    layOut();
}

QWidget *ImageCell::viewWithTag(int tag) const
{
    // findChildren searches all descendants and the first match wins; an untagged child reads as
    // tag 0.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->property("tag").toInt() == tag)
            return child;
    }
    return nullptr;
}

void ImageCell::setRowText(const QString &text)
{
    m_label->setText(text);
    Accessibility::describe(this, text, QAccessible::ListItem);
}

void ImageCell::setRowImage(const QImage &image)
{
    m_imageView->setPixmap(QPixmap::fromImage(image));
}

void ImageCell::setAccessoryType(Accessory accessory)
{
    m_accessory = accessory;
    update();
}

void ImageCell::setHighlighted(bool highlighted)
{
    // Skips the repaint when nothing changes, since mouseMoveEvent calls this on every move.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize ImageCell::sizeHint() const
{
    return {320, kRowHeight};
}

void ImageCell::layOut()
{
    const int h = height();
    // With kRowHeight 44 the icon sits at x (40-24)/2 = 8, y (44-24)/2 = 10, centred in the
    // 40-pixel strip left of the text; the text label is at y (44-20)/2 = 12.
    m_imageView->setGeometry((kLabelX - kIconSize) / 2, (h - kIconSize) / 2, kIconSize, kIconSize);
    m_label->setGeometry(kLabelX, (h - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
}

void ImageCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ImageCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight is a translucent blue fill; otherwise the row is white.
    p.fillRect(rect(), m_highlighted ? QColor(0x3b, 0x82, 0xf6, 70) : QColor(Qt::white));
    // A 1-pixel separator along the bottom, starting at kLabelX so it runs under the text but not
    // the icon.
    p.fillRect(QRect(kLabelX, height() - 1, width() - kLabelX, 1), QColor(0xe0, 0xe0, 0xe4));
    // The ring appears only when FocusRing::shows says so; focusInEvent and focusOutEvent repaint
    // so it appears and disappears.
    if (FocusRing::shows(this)) {
        p.setPen(QPen(QColor(0x3b, 0x82, 0xf6), 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (m_accessory == Accessory::DisclosureIndicator) {
        // The phone's grey chevron.
        const QPointF tip(width() - 16.0, height() / 2.0);
        QPainterPath chevron;
        chevron.moveTo(tip + QPointF(-5, -6));
        chevron.lineTo(tip);
        chevron.lineTo(tip + QPointF(-5, 6));
        p.setPen(QPen(QColor(0xa0, 0xa0, 0xa6), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    }
}

void ImageCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // m_pressed marks a press that began on this cell, so move and release events act only for it.
    m_pressed = true;
    setHighlighted(true);
    event->accept();
}

void ImageCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second tap is a tap of its own.
    mousePressEvent(event);
}

void ImageCell::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        setHighlighted(rect().contains(event->position().toPoint()));
    event->accept();
}

void ImageCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a matching left press goes to QWidget's handling unchanged.
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    event->accept();
    // A release inside leaves the highlight on; the More panel's didSelectRowAtIndexPath clears
    // it. A release outside only unlights the row.
    if (inside)
        emit selected();
    else
        setHighlighted(false);
}

void ImageCell::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Held keys auto-repeat, so repeats are ignored and the row is selected once per press.
        if (!event->isAutoRepeat())
            emit selected();
        event->accept();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The arrows move the focus as Tab does, rings included.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        // Down moves the focus forward and Up moves it back. Setting the window attribute first
        // makes the focus ring show as it would after Tab.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ImageCell::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ImageCell::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
