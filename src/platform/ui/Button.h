#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

// A picture button in the phone's manner: an image and a background image for each state
// (normal, highlighted while pressed, selected, disabled), the normal ones standing in for any
// state that has none, and a "selected" flag of its own that, unlike Qt's checked state, the
// button never changes by itself. The image sits at its natural size in the middle, left of the
// title when there is one; the background image fills the button. Touch-up inside is clicked().
//
// An interface file sets the normal pictures by name through the "image" and "backgroundImage"
// properties (see Images::named), at the scale of the screen it is on (ViewScreen), and the title
// through "text".
//
// On a desktop it takes the keyboard focus from Tab or a click, shows a focus ring when the
// keyboard moved the focus, and Space, Return or Enter press it, even where a shortcut of the
// window uses those keys.
class Button : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString image READ imageName WRITE setImageName)
    Q_PROPERTY(QString selectedImage READ selectedImageName WRITE setSelectedImageName)
    Q_PROPERTY(QString backgroundImage READ backgroundImageName WRITE setBackgroundImageName)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    enum State { Normal, Highlighted, Selected, Disabled };

    explicit Button(QWidget *parent = nullptr);

    void setImage(const QImage &image, State state = Normal);
    QImage image(State state = Normal) const { return m_images[state]; }
    void setBackgroundImage(const QImage &image, State state = Normal);
    QImage backgroundImage(State state = Normal) const { return m_backgrounds[state]; }

    // What the button shows now, after the fallbacks.
    State currentState() const;
    QImage currentImage() const;
    QImage currentBackgroundImage() const;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name);
    QString selectedImageName() const { return m_selectedImageName; }
    void setSelectedImageName(const QString &name);
    QString backgroundImageName() const { return m_backgroundImageName; }
    void setBackgroundImageName(const QString &name);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QImage pick(const QImage (&images)[4]) const;

    QImage m_images[4];
    QImage m_backgrounds[4];
    QString m_imageName;
    QString m_selectedImageName;
    QString m_backgroundImageName;
    QColor m_titleColor{Qt::white};
    bool m_selected = false;
    int m_tag = 0;
};
