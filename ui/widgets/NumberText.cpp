/*
 * Turns numbers into the text the number fields show and back again: formatNumber rounds and
 * writes with the locale's separator, while parseNumber accepts either separator.
 */
#include "ui/widgets/NumberText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace kestrova::ui {

QString formatNumber(double value)
{
    // Going through text with 15 significant digits drops binary noise, so 0.30000000000000004
    // reads back as 0.3.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A negative zero equals 0, so it shows as "0", never "-0".
    return locale.toString(rounded == 0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> parseNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QString(trimmed).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kestrova::ui
