#pragma once

#include <QPointF>
#include <QWidget>

class AppHub;

// The eraser panel's root view; draws a white disc of the eraser's size beside the controls.
class EraseToolView : public QWidget {
    Q_OBJECT
public:
    explicit EraseToolView(QWidget *parent = nullptr);

    // Centre of the disc: half-way between x = 213 and the right edge, at y = 77.
    QPointF sizePreviewPoint() const { return m_sizePreviewPoint; }
    // Places the preview for the view's width; called once the interface file has sized it.
    void initPreviewPoints();
    // Where the preview reads the values; without one the view draws no preview.
    void setHub(AppHub *hub) { m_hub = hub; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppHub *m_hub = nullptr;
    QPointF m_sizePreviewPoint;
};
