#pragma once

#include <QStringView>

#include <array>

namespace kestrova::store {

/// Roubles per unit of a budget's currency, named as the exchange writes it in titles.
struct CurrencyRate
{
    QStringView name;
    int roubles;
};

/// The currencies that aren't roubles; "руб." and any other name count 1. Update runs weigh a
/// budget against the filter with these, and the lists sort budgets by them.
inline constexpr std::array kItemCurrencyRates{CurrencyRate{u"$", 30}, CurrencyRate{u"FM", 30},
                                               CurrencyRate{u"Euro", 40}};

} // namespace kestrova::store
