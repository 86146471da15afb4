/*
 * Draws and drives a picture button. The setters store one picture per state and repaint, and
 * currentState() picks one of four states from enabled, pressed and selected, in that order.
 * pick() then falls back from that state to the selected picture, then to the normal one, and
 * paintEvent centres the chosen picture, with its title beside it, over a stretched background. On
 * the keyboard, Return and Enter click at once, Space is left to the base class, and all three are
 * claimed ahead of window shortcuts.
 */
#include "platform/ui/Button.h"

#include "platform/ui/FocusRing.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewScreen.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The keys that press a focused button; the keypad's Enter counts too.
bool isPressKey(const QKeyEvent *event)
{
    // The keypad flag is masked off so keypad Enter still counts; any other modifier, as in
    // Shift+Return, means the key is not a press.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
           event->key() == Qt::Key_Enter;
}

} // namespace

Button::Button(QWidget *parent) : QAbstractButton(parent)
{
    // StrongFocus lets both Tab and a click give the button the focus.
    setFocusPolicy(Qt::StrongFocus);
}

bool Button::event(QEvent *event)
{
    // A window's Return shortcut (a screen's "done") must not take the key from a focused button.
    if (event->type() == QEvent::ShortcutOverride && isPressKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key to this widget as an ordinary key press
        // instead of firing the shortcut.
        event->accept();
        return true;
    }
    return QAbstractButton::event(event);
}

void Button::keyPressEvent(QKeyEvent *event)
{
    // Space is the abstract button's own (down on press, clicked on release).
    if (isPressKey(event) && event->key() != Qt::Key_Space) {
        // Holding Return clicks only once; auto-repeated presses are accepted but do nothing.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::setImage(const QImage &image, State state)
{
    // The state indexes a four-slot array, one slot per State value.
    m_images[state] = image;
    update();
}

void Button::setBackgroundImage(const QImage &image, State state)
{
    m_backgrounds[state] = image;
    update();
}

void Button::setSelected(bool selected)
{
    // An unchanged value returns early, so there is no repaint and no accessibility notice.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    if (QAccessible::isActive()) {
        // The event names only the flag that changed; a screen reader reads the new value back
        // through the accessible interface's state().
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void Button::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void Button::setImageName(const QString &name)
{
    m_imageName = name;
    // The picture is looked up only when the name is set, at the scale ViewScreen reports at that
    // moment.
    setImage(Images::named(name, ViewScreen::of(this).scale()), Normal);
}

void Button::setSelectedImageName(const QString &name)
{
    m_selectedImageName = name;
    setImage(Images::named(name, ViewScreen::of(this).scale()), Selected);
}

void Button::setBackgroundImageName(const QString &name)
{
    m_backgroundImageName = name;
    setBackgroundImage(Images::named(name, ViewScreen::of(this).scale()), Normal);
}

Button::State Button::currentState() const
{
    // Disabled wins over pressed, and pressed over selected: a selected button held down is
    // Highlighted.
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Highlighted;
    if (m_selected)
        return Selected;
    return Normal;
}

QImage Button::pick(const QImage (&images)[4]) const
{
    const State state = currentState();
    // Example: a selected button that is pressed, with no Highlighted picture, shows its Selected
    // picture; with neither, it shows its Normal one.
    if (!images[state].isNull())
        return images[state];
    // A pressed or disabled button that is also selected keeps its selected picture.
    if (m_selected && !images[Selected].isNull())
        return images[Selected];
    return images[Normal];
}

QImage Button::currentImage() const
{
    return pick(m_images);
}

QImage Button::currentBackgroundImage() const
{
    return pick(m_backgrounds);
}

QSize Button::sizeHint() const
{
    // Only the normal picture sets the size. Example: a 24×24 picture and a title 40 wide give 24
    // + 46 + 8 = 78 by max(44, 32) = 44.
    const QSizeF imageSize = Images::pointSize(m_images[Normal]);
    const int titleWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 6;
    return QSize(qMax(44, int(imageSize.width()) + titleWidth + 8),
                 qMax(44, int(imageSize.height()) + 8));
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const State state = currentState();
    // Without pictures of their own, a pressed button darkens and a disabled one fades.
    if (state == Disabled && m_images[Disabled].isNull())
        painter.setOpacity(0.35);
    else if (state == Highlighted && m_images[Highlighted].isNull())
        painter.setOpacity(0.6);

    const QImage background = currentBackgroundImage();
    if (!background.isNull())
        painter.drawImage(QRectF(rect()), background);

    const QImage picture = currentImage();
    const QSizeF imageSize = Images::pointSize(picture);
    const QString title = text();
    // The 6-point gap appears only when there is both a picture and a title.
    const qreal gap = (!picture.isNull() && !title.isEmpty()) ? 6.0 : 0.0;
    const qreal titleWidth = title.isEmpty() ? 0.0 : fontMetrics().horizontalAdvance(title);
    const qreal contentWidth = imageSize.width() + gap + titleWidth;
    // This centres the whole picture-and-title block. Example: width 100, picture 24, gap 6, title
    // 40 give content 70, so the picture starts at 15 and the title at 45.
    qreal x = (width() - contentWidth) / 2.0;
    if (!picture.isNull()) {
        const QRectF target(x, (height() - imageSize.height()) / 2.0, imageSize.width(),
                            imageSize.height());
        painter.drawImage(target, picture);
        x += imageSize.width() + gap;
    }
    if (!title.isEmpty()) {
        painter.setPen(m_titleColor);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title);
    }
    // The ring shows only when the keyboard moved the focus, not after a click or a tap.
    if (FocusRing::shows(this)) {
        // Opacity goes back to full so the ring is not faded along with a disabled or pressed
        // button.
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(77, 163, 255), 2.0));
        painter.setBrush(Qt::NoBrush);
        // The 1.5 inset keeps the 2-point pen inside the widget's rectangle.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
}

void Button::changeEvent(QEvent *event)
{
    // Enabling or disabling changes currentState(), so the button repaints.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
