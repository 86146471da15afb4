#pragma once

#include <QImage>
#include <QWidget>

// An image view for the gallery detail: shows its image scaled to fit, centred, turned by the
// view's rotation (radians) about its centre, as a transform on the phone would turn it.
class GalleryImageView : public QWidget {
    Q_OBJECT
public:
    explicit GalleryImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    double rotation() const { return m_rotation; }
    void setRotation(double radians);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_rotation = 0.0;
};
