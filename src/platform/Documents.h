#pragma once

#include <QString>

// Where the application's documents folder is: the folder chosen on the command line (the
// --documents option), else the one named by the VORLA_DOCUMENTS environment variable, else the
// data folder's Documents. The app decides once at start and hands the path down.
class Documents {
public:
    // The absolute, clean path of the folder, made when it is missing and can be made.
    static QString path(const QString &chosen = QString());
};
