#pragma once

#include "platform/ui/Button.h"

#include <QString>

// A thumbnail in the stamp strip: remembers the file name of the full picture it stands for.
class UIStampButton : public Button {
    Q_OBJECT
public:
    explicit UIStampButton(QWidget *parent = nullptr);

    QString filename() const { return m_filename; }
    void setFilename(const QString &filename) { m_filename = filename; }

private:
    QString m_filename;
};
