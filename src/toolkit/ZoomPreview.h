#pragma once

#include <QWidget>

class QLabel;

// The translucent rounded label that shows the zoom as a percentage while the user pinches.
class ZoomPreview : public QWidget {
    Q_OBJECT
public:
    explicit ZoomPreview(const QRect &frame, QWidget *parent = nullptr);

    // Shows the scale as a percentage, from 80% to 1600%.
    void updateScale(float scale);
    static QString textForScale(float scale);

    QLabel *lbScale() const { return m_lbScale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_lbScale;
};
