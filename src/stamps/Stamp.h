#pragma once

#include <QString>
#include <QVariant>

// One entry of the stamp catalogue: its number, and the file names of its thumbnail and of its
// full picture among the app's pictures.
class Stamp {
public:
    Stamp() = default;
    // entry: a dictionary with "Id" (a number, or a string holding one), "Thumb" and "Filename".
    // Anything missing or of another kind reads as 0 or an empty name.
    explicit Stamp(const QVariant &entry);

    int id() const { return m_id; }
    QString thumb() const { return m_thumb; }
    QString filename() const { return m_filename; }

private:
    int m_id = 0;
    QString m_thumb;
    QString m_filename;
};
