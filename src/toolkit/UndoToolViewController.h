#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

class Button;
class PaintingDelegate;

// The undo panel: undo, redo, and back to 100 % zoom. The undo and redo buttons follow every
// report of the painting's history; the commands go to the painting screen.
class UndoToolViewController : public ViewController {
    Q_OBJECT
public:
    explicit UndoToolViewController(const QString &nibName = QStringLiteral("UndoToolView"),
                                    QObject *parent = nullptr);

    Button *btnUndo() const { return m_btnUndo; }
    Button *btnRedo() const { return m_btnRedo; }
    Button *btnZoom100() const { return m_btnZoom100; }

    // Not owned; forgotten when the painting screen goes away.
    PaintingDelegate *paintingDelegate() const;
    void setPaintingDelegate(PaintingDelegate *delegate);

    // Reports that arrive before the view exists are dropped: the view asks for the state when
    // it loads.
    void UpdateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled);

public slots:
    void undoAction();
    void redoAction();
    void resetZoom();

protected:
    void viewDidLoad() override;

private:
    Button *m_btnUndo = nullptr;
    Button *m_btnRedo = nullptr;
    Button *m_btnZoom100 = nullptr;
    WeakDelegate<PaintingDelegate> m_paintingDelegate;
};
