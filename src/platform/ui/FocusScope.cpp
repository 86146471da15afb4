#include "platform/ui/FocusScope.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

FocusScope &FocusScope::instance()
{
    // One per application object, which owns it.
    static QPointer<FocusScope> scope;
    if (!scope) {
        scope = new FocusScope;
        scope->setParent(qApp);
        qApp->installEventFilter(scope);
    }
    return *scope;
}

void FocusScope::enter(QWidget *scope)
{
    enter(scope, QApplication::focusWidget());
}

void FocusScope::enter(QWidget *scope, QWidget *previousFocus)
{
    if (!scope || !qApp)
        return;
    FocusScope &self = instance();
    std::erase_if(self.m_entries, [scope](const Entry &e) { return e.scope == scope; });
    self.m_entries.push_back({scope, previousFocus});
    // A screen that put the focus on a control of its own as it appeared (a text to type) keeps
    // it there.
    if (QWidget *focused = QApplication::focusWidget(); focused && scope->isAncestorOf(focused))
        return;
    const QList<QWidget *> chain = tabChain(scope);
    if (!chain.isEmpty())
        chain.first()->setFocus(Qt::OtherFocusReason);
    else
        scope->setFocus(Qt::OtherFocusReason);
}

void FocusScope::leave(QWidget *scope)
{
    if (!scope || !qApp)
        return;
    FocusScope &self = instance();
    const auto it = std::find_if(self.m_entries.begin(), self.m_entries.end(),
                                 [scope](const Entry &e) { return e.scope == scope; });
    if (it == self.m_entries.end())
        return;
    const QPointer<QWidget> previous = it->previousFocus;
    const bool innermost = it + 1 == self.m_entries.end();
    self.m_entries.erase(it);
    // Only the scope on top hands the focus back; one under it keeps the focus where it is.
    if (!innermost)
        return;
    if (previous && previous->isVisible() && previous->isEnabled() &&
        !scope->isAncestorOf(previous))
        previous->setFocus(Qt::OtherFocusReason);
    else if (QWidget *outer = current())
        enter(outer);
}

QWidget *FocusScope::current()
{
    if (!qApp)
        return nullptr;
    auto &entries = instance().m_entries;
    std::erase_if(entries, [](const Entry &e) { return !e.scope; });
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->scope->isVisible())
            return it->scope;
    return nullptr;
}

QList<QWidget *> FocusScope::tabChain(QWidget *scope)
{
    QList<QWidget *> chain;
    if (!scope)
        return chain;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (!scope->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || w->focusProxy())
            continue;
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
    }
    return chain;
}

void FocusScope::setTabOrder(QWidget *scope, QList<QWidget *> order)
{
    order.removeAll(nullptr);
    if (!scope || order.isEmpty())
        return;
    // Qt moves the second widget of a pair after the first, and takes no pair whose first widget
    // never has the focus: the scope lends itself a policy for the first move.
    const Qt::FocusPolicy policy = scope->focusPolicy();
    scope->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(scope, order.first());
    scope->setFocusPolicy(policy);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

bool FocusScope::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool forward = key->key() == Qt::Key_Tab;
    if ((!forward && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QWidget *scope = current();
    if (!scope || scope->window() != static_cast<QWidget *>(watched)->window())
        return false;
    const QList<QWidget *> chain = tabChain(scope);
    if (chain.isEmpty())
        return false;
    QWidget *focus = QApplication::focusWidget();
    const qsizetype at = chain.indexOf(focus);
    qsizetype next;
    if (at < 0)
        next = forward ? 0 : chain.size() - 1;
    else
        next = (at + (forward ? 1 : chain.size() - 1)) % chain.size();
    scope->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    chain.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
