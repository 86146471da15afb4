/*
 * Builds and runs the sheet. The constructor only gathers the button titles and their indices;
 * showInView() reparents the sheet over a view, and build() makes the panel of buttons. layOut()
 * and resizeEvent() pin that panel to the bottom of the full-size dimming overlay. Every button,
 * and Escape through escapeIndex(), ends in dismissWithClickedButtonIndex(), which answers once
 * and then deletes the sheet. build() runs again when the cancel index changes after showing,
 * replacing the panel and its buttons.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/FocusScope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kButtonHeight = 44;
constexpr int kMargin = 10;

} // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                         const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                         const QStringList &otherButtonTitles)
    : m_title(title), m_delegate(delegate)
{
    if (!destructiveButtonTitle.isEmpty()) {
        // Indices follow the append order: with destructive "Delete", others {"A","B"} and cancel
        // "Cancel", Delete is 0, A is 1, B is 2 and Cancel is 3.
        m_destructiveIndex = int(m_titles.size());
        m_titles << destructiveButtonTitle;
    }
    m_titles << otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = int(m_titles.size());
        m_titles << cancelButtonTitle;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    Accessibility::describe(this, title.isEmpty() ? QStringLiteral("请选择") : title,
                            QAccessible::Dialog);
    // The sheet stays hidden and unbuilt until showInView() gives it a view.
    hide();
}

void ActionSheet::setCancelButtonIndex(int index)
{
    m_cancelIndex = index;
    // Rebuilding happens only once buttons exist, so the new index restyles the buttons and moves
    // the cancel button on screen. Before showing, showInView() builds with the new index anyway.
    if (!m_buttons.isEmpty())
        build();
}

QPushButton *ActionSheet::buttonAtIndex(int index) const
{
    // value() with a default returns nullptr for any index out of range, including -1.
    return m_buttons.value(index, nullptr);
}

void ActionSheet::build()
{
    // Deleting the old panel also deletes its label and buttons, so m_buttons is cleared right
    // after to drop the dangling pointers.
    delete m_panel;
    m_buttons.clear();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("actionSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    // Styles 1 and 2 both choose the dark colours.
    const bool dark = m_style != 0;
    // The first arg() fills %1 and %2, the integer arg() fills %3, and the last fills %4 to %6.
    m_panel->setStyleSheet(
        QStringLiteral("#actionSheetPanel { background: %1; }"
                       "QLabel { color: %2; font-size: 13px; }"
                       "QPushButton { min-height: %3px; border-radius: 8px; font-size: 17px;"
                       " background: %4; color: %5; border: none; }"
                       "QPushButton:pressed { background: %6; }"
                       "QPushButton[focusRing=\"true\"] { border: 2px solid #4da3ff; }"
                       "QPushButton[role=\"destructive\"] { color: #ff3b30; }"
                       "QPushButton[role=\"cancel\"] { font-weight: bold; }")
            .arg(dark ? QStringLiteral("rgba(20,20,20,235)")
                      : QStringLiteral("rgba(235,235,240,245)"),
                 dark ? QStringLiteral("#bbbbbb") : QStringLiteral("#6d6d72"))
            .arg(kButtonHeight)
            .arg(dark ? QStringLiteral("#3a3a3c") : QStringLiteral("#ffffff"),
                 dark ? QStringLiteral("#ffffff") : QStringLiteral("#007aff"),
                 dark ? QStringLiteral("#555558") : QStringLiteral("#d9d9de")));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(6);
    if (!m_title.isEmpty()) {
        auto *label = new QLabel(m_title, m_panel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *button = new QPushButton(m_titles.at(i), m_panel);
        // Tab reaches every answer; Space, Return or Enter gives it.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        // A sole button is never styled destructive, even when it is the destructive one.
        if (i == m_destructiveIndex && m_titles.size() > 1)
            button->setProperty("role", QStringLiteral("destructive"));
        else if (i == m_cancelIndex)
            button->setProperty("role", QStringLiteral("cancel"));
        connect(button, &QPushButton::clicked, this,
                [this, i] { dismissWithClickedButtonIndex(i); });
        m_buttons << button;
    }
    // The cancel button sits apart at the bottom, whatever its index.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == m_cancelIndex)
            continue;
        layout->addWidget(m_buttons.at(i));
    }
    // The range check covers a cancel index set beyond the buttons: such an index has no button,
    // so none is held apart.
    if (m_cancelIndex >= 0 && m_cancelIndex < m_buttons.size()) {
        layout->addSpacing(6);
        layout->addWidget(m_buttons.at(m_cancelIndex));
    }
    if (parentWidget())
        layOut();
}

void ActionSheet::layOut()
{
    if (!parentWidget() || !m_panel)
        return;
    setGeometry(parentWidget()->rect());
    const int panelHeight = m_panel->sizeHint().height();
    // For example, over a 400×800 view with a panel hint 250 pixels high, the panel spans y 550 to
    // 800 across the full width.
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
}

void ActionSheet::showInView(QWidget *view)
{
    if (!view)
        return;
    setParent(view);
    build();
    layOut();
    raise();
    show();
    FocusScope::enter(this);
    // Focus goes to the cancel button when there is one, so Space or Return at once gives the
    // cancel answer.
    if (QPushButton *cancel = buttonAtIndex(m_cancelIndex))
        cancel->setFocus(Qt::OtherFocusReason);
}

int ActionSheet::escapeIndex() const
{
    if (m_cancelIndex >= 0 && m_cancelIndex < numberOfButtons())
        return m_cancelIndex;
    // With no cancel button, Escape still answers a sheet whose only button is index 0. With
    // several buttons and no cancel, Escape does nothing.
    return numberOfButtons() == 1 ? 0 : -1;
}

void ActionSheet::dismissWithClickedButtonIndex(int index)
{
    // m_answered makes the answer happen once: a second click or Escape arriving before
    // deleteLater() runs is ignored.
    if (m_answered)
        return;
    m_answered = true;
    FocusScope::leave(this);
    hide();
    // A delegate that is a QObject may have gone away meanwhile.
    if (ActionSheetDelegate *delegate = m_delegate.get())
        delegate->actionSheetClickedButtonAtIndex(this, index);
    emit clickedButtonAtIndex(index);
    deleteLater();
}

bool ActionSheet::event(QEvent *event)
{
    // A screen under the sheet may take Escape as a shortcut of its own (to close itself): the
    // sheet claims it first, so that Escape answers the sheet and nothing else.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && escapeIndex() >= 0) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ActionSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape answers with the cancel button, as a click outside a desktop menu does.
    if (event->key() == Qt::Key_Escape && escapeIndex() >= 0) {
        event->accept();
        dismissWithClickedButtonIndex(escapeIndex());
        return;
    }
    QWidget::keyPressEvent(event);
}

void ActionSheet::paintEvent(QPaintEvent *)
{
    // Dims whatever lies under the sheet, which also takes every touch until it is answered.
    QPainter painter(this);
    // An alpha of 100 of 255 lays roughly 40 percent black over the view.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

void ActionSheet::resizeEvent(QResizeEvent *)
{
    // A resize can arrive before build() has made the panel.
    if (!m_panel)
        return;
    const int panelHeight = m_panel->sizeHint().height();
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
}
