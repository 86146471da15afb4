#pragma once

#include "painting/PaintingBackup.h"

#include <QString>

// Paintings that differ in every part by a variant number, so that a restored backup tells
// which save it came from and whether all of its parts came from the same one.
namespace backupfixture {

PaintingBackup::Content paintingForVariant(int variant);

// The variant a restored backup holds, -1 when its parts disagree (a mix of two saves) or are
// not a variant at all; why says what disagreed.
int variantOf(const PaintingBackup::Content &content, QString *why = nullptr);

} // namespace backupfixture
