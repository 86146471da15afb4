#pragma once

#include <QString>

// The application's documents folder: the data folder's Documents by default, or the folder
// named by setOverride() (the --documents option) or by the VORLA_DOCUMENTS environment variable.
class Documents {
public:
    static QString path();
    static QString filePath(const QString &name);
    static void setOverride(const QString &folder);

private:
    static inline QString s_override;
};
