#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::harvest {

/// Splits `text` at every occurrence of `separator` (exact, case counts). Every part before a
/// separator is kept trimmed, even when empty; the rest after the last separator is kept only
/// when it is not empty once trimmed. "a; b;" gives "a", "b"; "a;;b" gives "a", "", "b";
/// ";a" gives "", "a"; "" and "  " give nothing.
QStringList splitList(const QString& separator, const QString& text);

} // namespace kestrova::harvest
