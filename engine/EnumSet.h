#pragma once

#include <cstdint>
#include <initializer_list>

namespace qv {

// A set of enumeration values stored as bits by ordinal, the way the port
// component's option and event sets are kept.
template <typename E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values)
    {
        for (E value : values)
            insert(value);
    }
    static constexpr EnumSet fromBits(std::uint32_t bits)
    {
        EnumSet set;
        set.m_bits = bits;
        return set;
    }

    constexpr bool contains(E value) const { return (m_bits & bit(value)) != 0; }
    constexpr void insert(E value) { m_bits |= bit(value); }
    constexpr void remove(E value) { m_bits &= ~bit(value); }
    constexpr void set(E value, bool on) { on ? insert(value) : remove(value); }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr std::uint32_t bits() const { return m_bits; }

    constexpr bool operator==(const EnumSet&) const = default;

private:
    static constexpr std::uint32_t bit(E value) { return std::uint32_t(1) << static_cast<unsigned>(value); }
    std::uint32_t m_bits = 0;
};

} // namespace qv
