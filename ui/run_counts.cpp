#include "run_counts.h"

#include <QFontMetrics>

namespace {

enum class NumberForm { Exact, TenThousandsOneDecimal, TenThousands };

// A count in the given form. 万 is ten thousand; 15,999 in 万 with one
// decimal is "1.5万", never "1.6万".
QString Number(qint64 n, NumberForm form) {
    if (form == NumberForm::Exact || n < 10000)
        return QString::number(n);
    const qint64 tenths = n / 1000;
    if (form == NumberForm::TenThousandsOneDecimal && tenths % 10 != 0)
        return QStringLiteral("%1.%2万").arg(tenths / 10).arg(tenths % 10);
    return QStringLiteral("%1万").arg(tenths / 10);
}

QString Text(const RunCounts& counts, NumberForm form) {
    return QStringLiteral("比较%1 复制%2 失败%3")
        .arg(Number(counts.compared, form), Number(counts.copied, form),
             Number(counts.failed, form));
}

} // namespace

QString RunCountsText(const RunCounts& counts, const QFontMetrics& metrics, int width) {
    QString text;
    for (NumberForm form :
         {NumberForm::Exact, NumberForm::TenThousandsOneDecimal, NumberForm::TenThousands}) {
        text = Text(counts, form);
        if (metrics.horizontalAdvance(text) <= width)
            return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QString RunCountsSentence(const RunCounts& counts) {
    return QStringLiteral("已比较 %1 对文件，已复制 %2 个文件，%3 个步骤未能完成")
        .arg(counts.compared)
        .arg(counts.copied)
        .arg(counts.failed);
}
