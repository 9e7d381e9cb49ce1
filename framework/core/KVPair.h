// KVPair: a plain key-value pair that anyone may read and write. It has no equality of its
// own: a pair is one object, compared by identity where it is shared.
#pragma once

#include <utility>

#include "tarnwick/core/IKVPair.h"

namespace Tarnwick::Core {

template <class T1, class T2>
class KVPair : public IKVPair<T1, T2> {
public:
    KVPair(T1 id, T2 value) : m_Key(std::move(id)), m_Value(std::move(value)) {}

    const T1& Key() const override { return m_Key; }
    const T2& Value() const override { return m_Value; }
    void SetKey(T1 key) { m_Key = std::move(key); }
    void SetValue(T2 value) { m_Value = std::move(value); }

private:
    T1 m_Key;
    T2 m_Value;
};

}  // namespace Tarnwick::Core
