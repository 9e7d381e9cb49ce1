// The hook's cost per call: PatcherLangTextRes::IsValid (a bounds test of its own) with its
// hook, and the same body without it; the hooked call once with no patch loaded (table of
// length 0) and once with a patch that replaces other operations (bounds test and table read).
#include <benchmark/benchmark.h>

#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/launcher/ui/PatcherLangTextRes.h"

namespace {

using GameCode::PatcherLangTextRes;
using GameCode::PatcherTextResEnum;

// The same texts with IsValid's body and no hook.
class Unhooked : public PatcherLangTextRes {
public:
    // Not inlined, so that both cases pay one call as the library operation does.
    [[gnu::noinline]] bool IsValidWithoutHook(PatcherTextResEnum section) const {
        auto n = static_cast<std::int32_t>(section);
        return n >= 0 && sectionList && static_cast<std::size_t>(n) < sectionList->size();
    }
};

// One call per iteration, hooked or not.
template <bool Hooked>
void CallIsValid(benchmark::State& state) {
    Unhooked texts;
    auto section = PatcherTextResEnum::Patcher;
    for (auto _ : state) {
        benchmark::DoNotOptimize(section);
        if constexpr (Hooked)
            benchmark::DoNotOptimize(texts.IsValid(section));
        else
            benchmark::DoNotOptimize(texts.IsValidWithoutHook(section));
    }
}

void BM_IsValidWithoutHook(benchmark::State& state) {
    CallIsValid<false>(state);
}
BENCHMARK(BM_IsValidWithoutHook);

void BM_IsValidHooked_NoPatch(benchmark::State& state) {
    Platform::CodePatch::PatchRegistry::Clear();
    CallIsValid<true>(state);
}
BENCHMARK(BM_IsValidHooked_NoPatch);

void BM_IsValidHooked_OtherOperationsPatched(benchmark::State& state) {
    // Replaces operation 160, so IsValid's number (58) lies inside the table and is read.
    Platform::CodePatch::PatchLoader::Load("return { [160] = function() end }", false);
    CallIsValid<true>(state);
    Platform::CodePatch::PatchRegistry::Clear();
}
BENCHMARK(BM_IsValidHooked_OtherOperationsPatched);

}  // namespace

BENCHMARK_MAIN();
