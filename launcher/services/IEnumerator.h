// An enumerator: walks a sequence one item at a time. The one interface of which patch code
// can make instances (HotfixBridge), for game code that consumes sequences from a patch.
#pragma once

#include <any>

namespace GameCode {

class IEnumerator {
public:
    virtual ~IEnumerator() = default;

    // Advances to the next item; false once the sequence has no more items.
    virtual bool MoveNext() = 0;
    // The item the last successful MoveNext advanced to.
    virtual std::any Current() = 0;
    // Goes back to before the first item.
    virtual void Reset() = 0;
};

}  // namespace GameCode
