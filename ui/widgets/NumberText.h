#pragma once

#include <QString>

#include <optional>

namespace kestrova::ui {

/// `value` as the number edits and the calculator show it: rounded to 15 significant digits (so
/// 0.1 + 0.2 shows 0.3), never with an exponent, the locale's decimal separator, no group
/// separators.
QString formatNumber(double value);

/// Reads a number typed with '.' or ',' as its decimal separator and an optional sign; blanks
/// around it are ignored. Empty when `text` holds no number ("", "-", ",").
std::optional<double> parseNumber(const QString& text);

} // namespace kestrova::ui
