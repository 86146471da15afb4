#pragma once

#include <QString>
#include <QStringList>

// Marks a temporary file or folder as in use by this process for as long as the claim lives
// (a shared flock on it, which the kernel drops however the process ends), so that a later start
// can tell what a killed run left behind from what a running copy still uses.
class TemporaryClaim {
public:
    // Claims the file or folder at path; a claim that cannot be made only means a later start
    // may remove it once this process is gone.
    explicit TemporaryClaim(const QString &path);
    ~TemporaryClaim();
    TemporaryClaim(const TemporaryClaim &) = delete;
    TemporaryClaim &operator=(const TemporaryClaim &) = delete;

    bool isHeld() const { return m_fd >= 0; }

    // Removes the entries of folder whose names start with prefix that are this user's own,
    // no links, and claimed by no running process (a folder with what it holds). The names
    // removed.
    static QStringList removeUnclaimed(const QString &folder, const QString &prefix);

private:
    int m_fd = -1;
};
