// An enumerator whose three operations run patch functions: MoveNext runs `moveNext` (its
// result must be a boolean), Current runs `current` (its result as an untyped value), Reset
// runs `reset`. Each gets the functions' bound object first, when there is one.
#pragma once

#include "tarnwick/launcher/services/IEnumerator.h"
#include "tarnwick/launcher/services/PatchFunction.h"

namespace GameCode {

class PatchEnumerator final : public IEnumerator {
public:
    PatchEnumerator(PatchFunction moveNext, PatchFunction current, PatchFunction reset)
        : m_MoveNext(std::move(moveNext)),
          m_Current(std::move(current)),
          m_Reset(std::move(reset)) {}

    bool MoveNext() override { return m_MoveNext.Call<bool>(); }
    std::any Current() override { return m_Current.Call<std::any>(); }
    void Reset() override { m_Reset.Call<void>(); }

private:
    PatchFunction m_MoveNext;
    PatchFunction m_Current;
    PatchFunction m_Reset;
};

}  // namespace GameCode
