/*
 * Connects the undo panel's three buttons, found by name in the loaded layout, to the painting
 * screen. Clicks become undo, redo and reset-zoom calls on the painting delegate. The delegate's
 * history reports come back through UpdateButtonsWithUndoEnabled, which enables or disables undo
 * and redo. Every step checks both the button and the delegate, so a missing outlet or a painting
 * screen that has gone away makes that step do nothing.
 */
#include "toolkit/UndoToolViewController.h"

#include "session/PaintingDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewLoader.h"

UndoToolViewController::UndoToolViewController(const QString &nibName, QObject *parent)
    : ViewController(nibName, parent)
{
    // Lets the loader build the layout's elements of class "Button" as Button, which the outlet
    // lookups in viewDidLoad rely on.
    ViewLoader::registerViewClass<Button>(QStringLiteral("Button"));
}

PaintingDelegate *UndoToolViewController::paintingDelegate() const
{
    return m_paintingDelegate.get();
}

void UndoToolViewController::setPaintingDelegate(PaintingDelegate *delegate)
{
    m_paintingDelegate = delegate;
}

void UndoToolViewController::viewDidLoad()
{
    m_btnUndo = outlet<Button>(QStringLiteral("btnUndo"));
    m_btnRedo = outlet<Button>(QStringLiteral("btnRedo"));
    m_btnZoom100 = outlet<Button>(QStringLiteral("btnZoom100"));
    if (m_btnZoom100)
        m_btnZoom100->setAccessibleName(QStringLiteral("缩放到 100%"));
    if (m_btnUndo)
        connect(m_btnUndo, &QAbstractButton::clicked, this, &UndoToolViewController::undoAction);
    if (m_btnRedo)
        connect(m_btnRedo, &QAbstractButton::clicked, this, &UndoToolViewController::redoAction);
    if (m_btnZoom100)
        connect(m_btnZoom100, &QAbstractButton::clicked, this, &UndoToolViewController::resetZoom);

    // Both start disabled, so a panel shown before any history report never offers a step that
    // does not exist.
    if (m_btnRedo)
        m_btnRedo->setEnabled(false);
    if (m_btnUndo)
        m_btnUndo->setEnabled(false);
    // Reports sent before the buttons existed were lost; ask the history for its state now.
    if (PaintingDelegate *delegate = paintingDelegate())
        delegate->updateUndoRedoState(false);
}

void UndoToolViewController::UpdateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled)
{
    if (m_btnRedo)
        m_btnRedo->setEnabled(redoEnabled);
    if (m_btnUndo)
        m_btnUndo->setEnabled(undoEnabled);
}

void UndoToolViewController::undoAction()
{
    if (PaintingDelegate *delegate = paintingDelegate())
        delegate->undo();
}

void UndoToolViewController::redoAction()
{
    if (PaintingDelegate *delegate = paintingDelegate())
        delegate->redo();
}

void UndoToolViewController::resetZoom()
{
    if (PaintingDelegate *delegate = paintingDelegate())
        delegate->resetScrollView(true);
}
