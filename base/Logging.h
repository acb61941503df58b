#pragma once

// The program's logging categories, one per module. A module logs what it drops on purpose (an
// error it skips or outlives) as a warning, which reaches the terminal or the journal by default;
// what only helps when looking into something is a debug or info message, off until
// QT_LOGGING_RULES asks for it ("kestrova.*.debug=true", "kestrova.store.info=true").

#include <QLoggingCategory>

namespace kestrova::detail {

// Warnings and worse unless the rules say otherwise.
constexpr QtMsgType kLoggedFrom = QtWarningMsg;

} // namespace kestrova::detail

namespace kestrova::settings {

/// "kestrova.settings"
inline const QLoggingCategory& log()
{
    static const QLoggingCategory category("kestrova.settings", detail::kLoggedFrom);
    return category;
}

} // namespace kestrova::settings

namespace kestrova::store {

/// "kestrova.store"
inline const QLoggingCategory& log()
{
    static const QLoggingCategory category("kestrova.store", detail::kLoggedFrom);
    return category;
}

} // namespace kestrova::store

namespace kestrova::harvest {

/// "kestrova.harvest"
inline const QLoggingCategory& log()
{
    static const QLoggingCategory category("kestrova.harvest", detail::kLoggedFrom);
    return category;
}

} // namespace kestrova::harvest

namespace kestrova::ui {

/// "kestrova.ui"
inline const QLoggingCategory& log()
{
    static const QLoggingCategory category("kestrova.ui", detail::kLoggedFrom);
    return category;
}

} // namespace kestrova::ui
