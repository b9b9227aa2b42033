#include "run_counts.h"

#include <QFontMetrics>

namespace {

// A count as it is, or, from ten thousand on, in whole 万 (ten thousands)
// rounded down: 159,999 is "15万", never "16万".
QString Number(qint64 n, bool inTenThousands) {
    if (!inTenThousands || n < 10000)
        return QString::number(n);
    return QStringLiteral("%1万").arg(n / 10000);
}

QString Text(const RunCounts& counts, bool inTenThousands, const QString& gap) {
    return QStringLiteral("比较") + Number(counts.compared, inTenThousands) + gap +
           QStringLiteral("复制") + Number(counts.copied, inTenThousands) + gap +
           QStringLiteral("失败") + Number(counts.failed, inTenThousands);
}

} // namespace

QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width) {
    // The words between the numbers keep them apart even without the gaps.
    const QString forms[] = {Text(counts, false, QStringLiteral(" ")),
                             Text(counts, true, QStringLiteral(" ")),
                             Text(counts, true, QString())};
    for (const QString& text : forms) {
        if (metrics.horizontalAdvance(text) <= width)
            return text;
    }
    return metrics.elidedText(forms[2], Qt::ElideRight, width);
}

QString RunCountsSentence(const RunCounts& counts) {
    return QStringLiteral("已比较 %1 对文件，已复制 %2 个文件，%3 个步骤未能完成")
        .arg(counts.compared)
        .arg(counts.copied)
        .arg(counts.failed);
}
