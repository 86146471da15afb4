#pragma once

#include <QPointF>
#include <QWidget>

class AppHub;

// The brush panel's root view. Besides its controls it draws a live preview of the brush: a disc
// of the brush's size in the brush colour, and a short stroke in the brush colour at the brush
// opacity over a checkered backdrop. The values come from the hub.
class PaintToolView : public QWidget {
    Q_OBJECT
public:
    explicit PaintToolView(QWidget *parent = nullptr);

    // Centre of the size disc: half-way between x = 260 and the right edge, at y = 45.
    QPointF sizePreviewPoint() const { return m_sizePreviewPoint; }
    // Left end of the opacity stroke.
    QPointF opacityPreviewPoint() const { return m_opacityPreviewPoint; }
    // Places the previews for the view's width; called once the interface file has sized it.
    void initPreviewPoints();
    // Where the preview reads the values; without one the view draws no preview.
    void setHub(AppHub *hub) { m_hub = hub; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppHub *m_hub = nullptr;
    QPointF m_sizePreviewPoint;
    QPointF m_opacityPreviewPoint{254.0, 104.0};
};
