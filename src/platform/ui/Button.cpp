#include "platform/ui/Button.h"

#include "platform/ui/Images.h"

#include <QEvent>
#include <QPainter>

Button::Button(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Button::setImage(const QImage &image, State state)
{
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
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void Button::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void Button::setImageName(const QString &name)
{
    m_imageName = name;
    setImage(Images::named(name), Normal);
}

void Button::setSelectedImageName(const QString &name)
{
    m_selectedImageName = name;
    setImage(Images::named(name), Selected);
}

void Button::setBackgroundImageName(const QString &name)
{
    m_backgroundImageName = name;
    setBackgroundImage(Images::named(name), Normal);
}

Button::State Button::currentState() const
{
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
    const qreal gap = (!picture.isNull() && !title.isEmpty()) ? 6.0 : 0.0;
    const qreal titleWidth = title.isEmpty() ? 0.0 : fontMetrics().horizontalAdvance(title);
    const qreal contentWidth = imageSize.width() + gap + titleWidth;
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
}

void Button::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
