/*
 * Draws and manages the busy overlay. activityViewForView() replaces any overlay already on the
 * view with a new child that fills it. An 80 ms timer advances the spinner step and repaints, and
 * an event filter on the view keeps the overlay and its label sized to the view. The overlay is
 * found again by its object name, which removeView() clears before deleting it later.
 */
#include "platform/ui/ActivityView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {

constexpr int kBoxWidth = 160;
constexpr int kBoxHeight = 100;
constexpr int kSpokes = 12;
const char *const kOverlayName = "activityView";

} // namespace

ActivityView::ActivityView(QWidget *view, const QString &label) : QWidget(view)
{
    setObjectName(QLatin1String(kOverlayName));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAccessibleName(label);
    m_label = new QLabel(label, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_label->setFont(font);
    m_timer = new QTimer(this);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one full turn in 960 ms.
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    m_timer->start();
    // The filter follows the view's resizes; removeView() takes it off again.
    view->installEventFilter(this);
    setGeometry(view->rect());
    // The label sits low in the box. Over a 400×600 view the box spans y 250 to 350, and the label
    // spans y 316 to 340, under the spinner centred at y 284.
    m_label->setGeometry((width() - kBoxWidth) / 2, (height() + kBoxHeight) / 2 - 34, kBoxWidth,
                         24);
    raise();
    show();
}

ActivityView *ActivityView::activityViewForView(QWidget *view, const QString &label)
{
    if (!view)
        return nullptr;
    // Each view keeps at most one overlay: an older one is removed before the new one is made.
    removeView(view);
    return new ActivityView(view, label);
}

ActivityView *ActivityView::currentActivityView(QWidget *view)
{
    // Only direct children are searched, so an overlay over a nested view is not found here.
    return view ? view->findChild<ActivityView *>(QLatin1String(kOverlayName),
                                                  Qt::FindDirectChildrenOnly)
                : nullptr;
}

void ActivityView::removeView(QWidget *view)
{
    if (ActivityView *overlay = currentActivityView(view)) {
        view->removeEventFilter(overlay);
        overlay->hide();
        // Clearing the name hides the overlay from currentActivityView() at once, though the
        // object lives until deleteLater() runs. So a new overlay made straight after is the one
        // that is found.
        overlay->setObjectName(QString());
        overlay->deleteLater();
    }
}

QString ActivityView::labelText() const
{
    return m_label->text();
}

bool ActivityView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
        // The page under it is not ready: nothing reaches it.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool ActivityView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_label->setGeometry((width() - kBoxWidth) / 2, (height() + kBoxHeight) / 2 - 34, kBoxWidth,
                             24);
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - kBoxWidth) / 2.0, (height() - kBoxHeight) / 2.0, kBoxWidth,
                     kBoxHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(box, 10, 10);
    const QPointF centre(box.center().x(), box.top() + 34.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke brightest, fading behind it as it turns.
        const int age = (m_step - i + kSpokes) % kSpokes;
        const double angle = 2.0 * std::numbers::pi * i / kSpokes;
        // Angle 0 points straight up, and spokes advance clockwise because screen y grows
        // downward; for example, i = 3 gives 90° and points right.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.setPen(QPen(QColor(255, 255, 255, 255 - age * 18), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + dir * 8.0, centre + dir * 15.0);
    }
}
