#pragma once

#include <QString>

namespace kestrova::ui {

/// The Russian form of a noun phrase for `count`: `one` for 1, 21, 101 …, `few` for 2–4, 22–24 …,
/// `many` for 0, 5–20, 25–30 … (11–14 always take `many`).
const QString& pluralForm(qint64 count, const QString& one, const QString& few, const QString& many);

} // namespace kestrova::ui
