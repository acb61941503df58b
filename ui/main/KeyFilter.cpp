/*
 * Answers membership questions about a sorted set of keys, storing them as a bitmap over their
 * range when that is smaller, or keeping a pointer to the caller's vector and binary-searching it
 * otherwise. assign chooses the form; contains and narrow read it.
 */
#include "ui/main/KeyFilter.h"

#include <algorithm>

namespace kestrova::ui {

void KeyFilter::assign(const std::vector<qint64>& sorted)
{
    // Every call starts from the empty state. m_last below m_first makes contains reject every key
    // when no keys are given.
    m_sorted = nullptr;
    m_bits.clear();
    m_first = 0;
    m_last = -1;
    if (sorted.empty())
        return;
    // Computed unsigned, so keys far apart do not overflow: keys 0 to 5000 with 100 keys give 5000
    // / 64 = 78 words, fewer than 100, so bits are used.
    const quint64 span = quint64(sorted.back()) - quint64(sorted.front());
    if (span / 64 >= sorted.size()) { // the bits would take more than the keys
        m_sorted = &sorted;
        return;
    }
    m_first = sorted.front();
    m_last = sorted.back();
    // One 64-bit word per 64 keys of range: span 130 needs 130 / 64 + 1 = 3 words.
    m_bits.assign(span / 64 + 1, 0);
    for (const qint64 key : sorted) {
        const quint64 bit = quint64(key - m_first);
        m_bits[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
}

bool KeyFilter::contains(qint64 key) const
{
    if (m_sorted)
        return std::binary_search(m_sorted->cbegin(), m_sorted->cend(), key);
    // The range check comes before indexing, so keys outside the range never read past the bits.
    if (key < m_first || key > m_last)
        return false;
    const quint64 bit = quint64(key - m_first);
    return (m_bits[bit / 64] >> (bit % 64)) & 1;
}

void KeyFilter::narrow(const std::vector<qint64>& all, std::vector<qint64>& shown) const
{
    shown.clear();
    for (const qint64 key : all)
        if (contains(key))
            shown.push_back(key);
}

} // namespace kestrova::ui
