#include "run_counts.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// A count with a comma before each group of three digits from the right, the
// same whatever the system's language: 1204 is "1,204".
QString Grouped(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString Text(const RunCounts& counts, const QString& gap) {
    const bool grouped = std::max({counts.compared, counts.copied, counts.failed}) >= 10000;
    auto number = [grouped](qint64 n) { return grouped ? Grouped(n) : QString::number(n); };
    return QStringLiteral("比较") + number(counts.compared) + gap + QStringLiteral("复制") +
           number(counts.copied) + gap + QStringLiteral("失败") + number(counts.failed);
}

} // namespace

QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width) {
    // The words between the numbers keep them apart even without the gaps.
    const QString spaced = Text(counts, QStringLiteral(" "));
    if (metrics.horizontalAdvance(spaced) <= width)
        return spaced;
    const QString packed = Text(counts, QString());
    if (metrics.horizontalAdvance(packed) <= width)
        return packed;
    return metrics.elidedText(packed, Qt::ElideRight, width);
}

QString RunCountsSentence(const RunCounts& counts) {
    return QStringLiteral("已比较 %1 对文件，已复制 %2 个文件，%3 个步骤未能完成")
        .arg(counts.compared)
        .arg(counts.copied)
        .arg(counts.failed);
}
