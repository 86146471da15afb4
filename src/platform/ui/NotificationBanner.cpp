/*
 * A banner that removes itself, built entirely by show(). The constructor places it just below the
 * window's bottom edge, and one slide raises it into view. A timer started at the same moment
 * waits out the slide plus the display time. A second slide then lowers the banner and deletes it
 * when that slide finishes.
 */
#include "platform/ui/NotificationBanner.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

NotificationBanner::NotificationBanner(QWidget *window, const QString &text) : QWidget(window)
{
    // Touches pass through to the window underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It starts just below the visible area, with y equal to the window height.
    setGeometry(0, window->height(), window->width(), Height);
    m_label = new QLabel(text, this);
    m_label->setGeometry(rect().adjusted(10, 0, -10, 0));
    m_label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(16);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto *shadow = new QGraphicsDropShadowEffect(m_label);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 1);
    // Zero blur gives a hard one-pixel shadow under the text.
    shadow->setBlurRadius(0);
    m_label->setGraphicsEffect(shadow);
}

NotificationBanner *NotificationBanner::show(QWidget *window, const QString &text)
{
    auto *banner = new NotificationBanner(window, text);
    // QWidget::show is named explicitly because the static show hides the inherited one.
    banner->QWidget::show();
    banner->raise();
    banner->slide(window->height() - Height, false);
    // The timer counts from the start of the first slide, so the banner stays up for 2000 ms after
    // it arrives. Because the banner is the context object, the timer is dropped if the banner
    // goes first.
    QTimer::singleShot(SlideMs + ShowMs, banner, [banner, window] {
        banner->slide(window->height(), true);
    });
    return banner;
}

QString NotificationBanner::text() const
{
    return m_label->text();
}

void NotificationBanner::slide(int toY, bool thenDelete)
{
    auto *animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(SlideMs);
    animation->setEndValue(QPoint(0, toY));
    if (thenDelete)
        connect(animation, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 200 out of 255 gives mostly opaque black.
    painter.fillRect(rect(), QColor(0, 0, 0, 200));
}
