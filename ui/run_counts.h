#pragma once

#include "status_counts.h"

#include <QString>

class QFontMetrics;

using mirvex::frontend::RunCounts;

// The counts as the status bar shows them (status_counts.h): with blanks
// between their parts when that fits `width` pixels of `metrics`, without
// when only that fits, and cut short only as a last resort.
QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width);

// The exact counts in a full sentence, for the panel's tool tip.
QString RunCountsSentence(const RunCounts& counts);
