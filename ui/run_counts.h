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

// The counts as the status bar shows them, always exact: "比较52,318 复制1,204
// 失败0". Once any of them has five digits or more, all three are grouped in
// threes by commas, so that they read alike. The text has blanks between its
// parts when it fits `width` pixels of `metrics`, none when only that fits,
// and is cut short only as a last resort.
QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width);

// The exact counts in a full sentence, for the panel's tool tip.
QString RunCountsSentence(const RunCounts& counts);
