#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The activity overlay: a dark rounded box with a turning busy indicator and a label, centred
// over a view, which it covers (taking its touches) until removed.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    // Shows the overlay with the label over the view; the view owns it.
    static ActivityView *activityViewForView(QWidget *view, const QString &label);
    // The overlay shown over the view; nullptr when none is.
    static ActivityView *currentActivityView(QWidget *view);
    // Removes the overlay from the view it covers.
    static void removeView(QWidget *view);

    QString labelText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ActivityView(QWidget *view, const QString &label);

    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    int m_step = 0;
};
