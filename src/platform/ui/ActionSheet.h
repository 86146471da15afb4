#pragma once

#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ActionSheetDelegate;
class QPushButton;

// A question with a column of answers that slides over the bottom of a view and dims the rest
// until one answer is chosen. Buttons are numbered as on the phone: the destructive button first
// (when there is one), then the other buttons, then the cancel button. Choosing a button hides
// the sheet, tells the delegate and the clickedButtonAtIndex() signal, and deletes the sheet.
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                const QStringList &otherButtonTitles = {});

    QString title() const { return m_title; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // 0 default, 1 black translucent, 2 black opaque; only the look changes.
    int actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(int style) { m_style = style; }

    int numberOfButtons() const { return int(m_titles.size()); }
    QString buttonTitleAtIndex(int index) const { return m_titles.value(index); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    // The button that answers with this index, once the sheet is shown; nullptr otherwise.
    QPushButton *buttonAtIndex(int index) const;

    // Covers the view with the sheet; the sheet becomes the view's child.
    void showInView(QWidget *view);
    // Answers as if the user had chosen the button.
    void dismissWithClickedButtonIndex(int index);

signals:
    void clickedButtonAtIndex(int buttonIndex);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The answer Escape gives; -1 when Escape has none.
    int escapeIndex() const;
    void build();
    void layOut();

    QString m_title;
    WeakDelegate<ActionSheetDelegate> m_delegate;
    QStringList m_titles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_tag = 0;
    int m_style = 0;
    bool m_answered = false;
    QWidget *m_panel = nullptr;
    QList<QPushButton *> m_buttons;
};
