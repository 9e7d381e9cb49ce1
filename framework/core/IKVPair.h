// IKVPair: read access to a key and a value, for pairs handed around by interface.
#pragma once

namespace Tarnwick::Core {

template <class T1, class T2>
class IKVPair {
public:
    virtual ~IKVPair() = default;
    virtual const T1& Key() const = 0;
    virtual const T2& Value() const = 0;
};

}  // namespace Tarnwick::Core
