#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// Keeps the keyboard on the screen or sheet that covers the others. A modal screen or an action
// sheet is a child widget over the screens below, which stay in the window's focus chain: without
// a scope, Tab would walk on to the hidden controls underneath. While a scope shows, Tab and
// Shift+Tab go round its own controls only; when it goes, the focus returns to where it was.
class FocusScope : public QObject {
    Q_OBJECT
public:
    // Makes the widget the innermost scope and gives its first control the focus (the widget
    // itself when it has none), unless one of its controls has the focus already.
    static void enter(QWidget *scope);
    // Ends the scope and gives the focus back to the control that had it before.
    // previousFocus: where the focus was before the scope showed (it returns there on leaving).
    static void enter(QWidget *scope, QWidget *previousFocus);
    static void leave(QWidget *scope);
    // The innermost scope that still shows, or nullptr.
    static QWidget *current();
    // The controls of the scope that Tab reaches, in the window's focus order.
    static QList<QWidget *> tabChain(QWidget *scope);
    // Makes Tab visit the controls in this order, the first of them right after the scope itself
    // (where tabChain() starts); controls left out keep their places after the last one.
    static void setTabOrder(QWidget *scope, QList<QWidget *> order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> scope;
        QPointer<QWidget> previousFocus;
    };
    static FocusScope &instance();

    std::vector<Entry> m_entries;
};
