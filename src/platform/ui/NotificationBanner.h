#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;

// A transient banner: a 40-point bar across the window that slides up from below the bottom
// edge, shows its text for two seconds, slides back down and removes itself. Banners are not
// queued; each call shows its own.
class NotificationBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 40;
    static constexpr int ShowMs = 2000;
    static constexpr int SlideMs = 300;

    // Shows a banner over the given window; it deletes itself when done.
    static NotificationBanner *show(QWidget *window, const QString &text);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NotificationBanner(QWidget *window, const QString &text);
    void slide(int toY, bool thenDelete);

    QLabel *m_label;
};
