#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class Slider;

// What a screen reader hears of a Slider: one slider with its name and its value, which it can
// also set. The track inside is the slider's drawing, not a second control.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QWidget *widget);

    // The factory QAccessible asks for every object; it answers for Slider and its subclasses.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    Slider *slider() const;
};
