#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// A row of the More panel's table: an icon (tag 2) and a bold text (tag 1) on a white cell, and
// optionally the disclosure mark on the right. A tap,
// a click, or Return/Space while it has the focus selects it; the row lights up while pressed.
class ImageCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kLabelTag = 1;
    static constexpr int kImageTag = 2;
    enum class Accessory { None, DisclosureIndicator };

    ImageCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The subview with the given tag inside the cell; nullptr when there is none.
    QWidget *viewWithTag(int tag) const;
    QLabel *textLabel() const { return m_label; }
    QLabel *imageView() const { return m_imageView; }

    void setRowText(const QString &text);
    void setRowImage(const QImage &image);
    Accessory accessoryType() const { return m_accessory; }
    void setAccessoryType(Accessory accessory);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Unused by the panel; kept with the cell as its data.
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    QSize sizeHint() const override;

signals:
    void selected();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void layOut();

    QString m_reuseIdentifier;
    QLabel *m_label = nullptr;
    QLabel *m_imageView = nullptr;
    Accessory m_accessory = Accessory::None;
    bool m_highlighted = false;
    bool m_pressed = false;
    QImage m_image;
    QString m_text;
};
