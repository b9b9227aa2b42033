/*
 * Fits the run counts into a pixel width: it measures the spaced wording, then the packed one, and
 * elides the packed one on the right when neither fits.
 */
#include "run_counts.h"

#include <QFontMetrics>

QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width) {
    const QString spaced = QString::fromStdString(mirvex::frontend::RunCountsText(counts, true));
    if (metrics.horizontalAdvance(spaced) <= width)
        return spaced;
    const QString packed = QString::fromStdString(mirvex::frontend::RunCountsText(counts, false));
    if (metrics.horizontalAdvance(packed) <= width)
        return packed;
    return metrics.elidedText(packed, Qt::ElideRight, width);
}

QString RunCountsSentence(const RunCounts& counts) {
    return QString::fromStdString(mirvex::frontend::RunCountsSentence(counts));
}
