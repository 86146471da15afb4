#pragma once

#include "platform/ui/ViewController.h"

#include <QSize>

// A panel with nothing in it: what a tab shows while its own panel is not part of the app.
class EmptyToolViewController : public ViewController {
    Q_OBJECT
public:
    explicit EmptyToolViewController(QSize size, QObject *parent = nullptr);

protected:
    void loadView() override;

private:
    QSize m_size;
};
