#pragma once

#include "engine/TiledImage.h"
#include "platform/Color.h"

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum : std::int32_t {
    RecordTypeBrushDot = 0,
    RecordTypeBrushStroke = 1,
    RecordTypeEraserDot = 2,
    RecordTypeEraserStroke = 3,
    RecordTypeStamp = 4,
};

// One undoable drawing action: a dot, a finished stroke or a placed stamp. Self-contained:
// replaying it needs only the record, the target layer and the screen scale.
class Record {
public:
    Record() = default;
    explicit Record(std::int32_t type) : m_type(type) {}

    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }

    // Fill colour of a dot record; stroke and stamp records have none.
    const std::optional<Color> &color() const { return m_color; }
    void setColor(std::optional<Color> color) { m_color = color; }

    // Diameter of a dot: device pixels for the brush, points for the eraser.
    float size() const { return m_size; }
    void setSize(float size) { m_size = size; }

    std::int32_t opacity() const { return m_opacity; }
    void setOpacity(std::int32_t opacity) { m_opacity = opacity; }

    // Canvas points, kept as two 32-bit floats as archived.
    QPointF location() const { return {m_x, m_y}; }
    float locationX() const { return m_x; }
    float locationY() const { return m_y; }
    void setLocation(QPointF p)
    {
        m_x = static_cast<float>(p.x());
        m_y = static_cast<float>(p.y());
    }
    void setLocation(float x, float y)
    {
        m_x = x;
        m_y = y;
    }

    // The picture of a stroke or stamp record. Strokes keep only their painted tiles; image()
    // gives the whole picture, a null image when the record has none.
    bool hasImage() const { return !m_image.isNull(); }
    QImage image() const { return m_image.toImage(); }
    const TiledImage &tiledImage() const { return m_image; }
    void setImage(const QImage &image) { m_image = TiledImage::fromImage(image); }
    void setTiledImage(TiledImage image) { m_image = std::move(image); }

private:
    std::int32_t m_type = 0;
    std::optional<Color> m_color;
    float m_size = 0.0f;
    std::int32_t m_opacity = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    TiledImage m_image;
};

using RecordPtr = std::shared_ptr<const Record>;
using RecordStack = std::vector<RecordPtr>;
