// Enumeration values as keys: the enumeration's type identity plus the value's number. Two
// keys are equal only when both parts are equal. A key's text is its member name, taken from
// the enumeration's name table, or its number when no member has it.
//
// An enumeration gets a name table by declaring, in its own namespace,
//   constexpr std::span<const Tarnwick::Core::EnumMember> EnumMembers(MyEnum);
// which is found by argument-dependent lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

struct EnumMember {
    // The member's number; a member of an unsigned 64-bit enumeration above the signed range
    // is given with the same bits (static_cast<std::int64_t>).
    std::int64_t Value;
    std::string_view Name;
};

template <class E>
concept HasEnumMembers = requires(E e) {
    { EnumMembers(e) } -> std::convertible_to<std::span<const EnumMember>>;
};

template <class E>
std::span<const EnumMember> MembersOf() {
    if constexpr (HasEnumMembers<E>) {
        return EnumMembers(E{});
    } else {
        return {};
    }
}

class EnumKey {
public:
    // The empty key (no enumeration value given).
    constexpr EnumKey() = default;

    template <class E>
        requires std::is_enum_v<E>
    EnumKey(E value)  // NOLINT: implicit, like passing an enumeration value as its base
        : m_Type(Type::Of<E>()),
          m_Value(static_cast<std::int64_t>(value)),
          m_Members(&MembersOf<E>),
          m_Unsigned(std::is_unsigned_v<std::underlying_type_t<E>>) {}

    bool IsEmpty() const { return m_Type.IsEmpty(); }
    const Type& EnumType() const { return m_Type; }
    // The number, as a signed 64-bit value (an unsigned 64-bit number keeps its bits).
    std::int64_t Value() const { return m_Value; }
    // True when the enumeration's underlying type is unsigned.
    bool IsUnsigned() const { return m_Unsigned; }

    // The member name, or the number as text when no member has this value (as the
    // enumeration's own number: an unsigned value is written unsigned).
    std::string ToString() const {
        if (m_Members) {
            for (const EnumMember& m : m_Members()) {
                if (m.Value == m_Value) return std::string(m.Name);
            }
        }
        return m_Unsigned ? std::to_string(static_cast<std::uint64_t>(m_Value))
                          : std::to_string(m_Value);
    }

    template <class E>
    bool Is() const {
        return m_Type == Type::Of<E>();
    }
    template <class E>
    E As() const {
        return static_cast<E>(m_Value);
    }

    friend bool operator==(const EnumKey& a, const EnumKey& b) {
        return a.m_Value == b.m_Value && a.m_Type == b.m_Type;
    }

    std::size_t Hash() const {
        return m_Type.Hash() * 1099511628211ull ^ static_cast<std::size_t>(m_Value);
    }

private:
    Type m_Type;
    std::int64_t m_Value = 0;
    std::span<const EnumMember> (*m_Members)() = nullptr;
    bool m_Unsigned = false;
};

}  // namespace Tarnwick::Core

template <>
struct std::hash<Tarnwick::Core::EnumKey> {
    std::size_t operator()(const Tarnwick::Core::EnumKey& k) const noexcept { return k.Hash(); }
};
