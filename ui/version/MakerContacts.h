#pragma once

// The maker's addresses and account numbers as the About dialog shows and opens them. These are
// placeholders until the maker's own are known; nothing else in the program spells them out.

#include <QString>

namespace kestrova::ui::maker {

/// The web site, written as a bare host name without a scheme.
inline const QString kSite = QStringLiteral("kestrova.example");
inline const QString kEmail = QStringLiteral("author@kestrova.example");
inline const QString kYandexMoneyAccount = QStringLiteral("410000000000000");
inline const QString kWebMoneyAccount = QStringLiteral("R000000000000");

} // namespace kestrova::ui::maker
