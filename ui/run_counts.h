#pragma once

#include <QString>
#include <QtGlobal>

class QFontMetrics;

// What a run has done so far: the file pairs compared, the copies that took
// place, and the steps that could not be done (copies included).
struct RunCounts {
    qint64 compared = 0;
    qint64 copied = 0;
    qint64 failed = 0;
};

// The counts as the status bar shows them, in the fullest form that fits
// `width` pixels of `metrics`: exact numbers first; then numbers of ten
// thousand and more in whole 万 (rounded down, so a count is never
// overstated); then the same without the gaps; cut short as a last resort.
QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width);

// The exact counts in a full sentence, for the panel's tool tip.
QString RunCountsSentence(const RunCounts& counts);
