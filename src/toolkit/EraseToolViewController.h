#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

class AppHub;

class QLabel;
class Slider;
class ToolkitDelegate;

// The eraser panel: the eraser size with a slider, minus and plus buttons and a number, a preview
// disc, and the button that starts a new painting (after the toolkit has asked the user).
class EraseToolViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr float kSizeStop = 60.0f;
    static constexpr float kLowStop = 1.0f;

    explicit EraseToolViewController(AppHub *hub,
                                     const QString &nibName = QStringLiteral("EraseToolView"),
                                     QObject *parent = nullptr);

    Slider *slEraseSize() const { return m_slEraseSize; }
    QLabel *lbEraseSize() const { return m_lbEraseSize; }

    // Not owned; forgotten when the toolkit goes away.
    ToolkitDelegate *toolkitDelegate() const;
    void setToolkitDelegate(ToolkitDelegate *delegate);

    void populateValues();
    void updateEraseSize();

public slots:
    void eraseSizeChange();
    void increaseSize();
    void reduceSize();
    void clearVorla();

protected:
    void viewDidLoad() override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    Slider *m_slEraseSize = nullptr;
    QLabel *m_lbEraseSize = nullptr;
    WeakDelegate<ToolkitDelegate> m_toolkitDelegate;
};
