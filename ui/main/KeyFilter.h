#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace kestrova::ui {

/// The keys a search found, asked one key at a time: a list of a million keys is narrowed by
/// a bit test each rather than a search through the matches, whose keys lie in no order the
/// list's follows. Keys are dense (the table's own), so a bit per key from the least to the
/// greatest found takes less than the keys themselves; when they are spread too far for that,
/// the sorted keys are searched instead.
class KeyFilter
{
public:
    /// Holds `sorted` (ascending), which must live until the next assign: keys spread far are
    /// searched in it. The buffer kept from an earlier call is reused.
    void assign(const std::vector<qint64>& sorted);
    bool contains(qint64 key) const;
    /// The keys of `all` that were found, in their order, written over `shown` (its buffer
    /// reused).
    void narrow(const std::vector<qint64>& all, std::vector<qint64>& shown) const;

private:
    const std::vector<qint64>* m_sorted = nullptr; ///< when the bits would take more
    std::vector<std::uint64_t> m_bits;             ///< bit k: key m_first + k was found
    qint64 m_first = 0;
    qint64 m_last = -1;
};

} // namespace kestrova::ui
