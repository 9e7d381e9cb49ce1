// The hook at the start of every hooked launcher operation: when the code patch replaces the
// operation, the replacement runs instead of the operation's own body.
//
//     std::string PatcherLoadGameDllState::LocateDll(const std::string& assetName) {
//         if (auto patch = PatchHook::Find<"GameCode-PatcherLoadGameDllState-LocateDll0">())
//             return patch->Invoke<std::string>(this, assetName);
//         ...  // the own body
//     }
//
// Find resolves the key to the operation's number at compile time (PatchOperations; a key
// that is not in the table does not compile) and asks the registry on every call, so a patch
// loaded while the launcher runs takes effect at the next call. With nothing replaced it costs
// one bounds test and one table read and allocates nothing.
//
// Invoke hands the replacement the object first (a handle with the class's full dotted name),
// then the operation's arguments, and converts its first result to the operation's result
// type (PatchValues). An operation of a static class uses InvokeStatic (arguments only).
// Errors: an error raised by the replacement, or by an application function it calls, leaves
// Invoke as it was raised (a Lua error as PatchCallError with the patch's message, an
// exception of a host function unchanged); a result that does not convert is a
// PatchCallError. So the caller sees the error where it would see one of the own body.
// For an operation that returns a Task<T>, the replacement runs at once inside the call and
// its result (T from the first result, as above; nothing for Task<void>) or its error ends the
// returned task, as the own body's result or error would.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/launcher/services/PatchOperations.h"
#include "tarnwick/launcher/services/PatchValues.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

// An operation key as a template argument: PatchHook::Find<"GameCode-PlatformHelper-...">().
template <std::size_t N>
struct OperationKey {
    char text[N];
    consteval OperationKey(const char (&key)[N]) { std::copy_n(key, N, text); }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

class PatchHook {
public:
    // The replacement of the operation with key `Key`, or none.
    template <OperationKey Key>
    static std::optional<PatchHook> Find() {
        constexpr int number = PatchOperations::Of(Key.View());
        if (!Platform::CodePatch::PatchRegistry::IsPatched(number)) [[likely]]
            return std::nullopt;
        return PatchHook(number);
    }

    int Number() const { return m_Number; }

    // Runs the replacement of an operation of `self`; returns its result as an R.
    template <class R, class Self, class... A>
    R Invoke(const Self* self, const A&... args) const {
        return Run<R>(Values{Value(PatchValues::HandleOf(self)), PatchValues::ToValue(args)...});
    }

    // Runs the replacement of a static operation; returns its result as an R.
    template <class R, class... A>
    R InvokeStatic(const A&... args) const {
        return Run<R>(Values{PatchValues::ToValue(args)...});
    }

private:
    using Value = Platform::CodePatch::Value;
    using Values = Platform::CodePatch::Values;

    template <class T>
    struct TaskResult {
        static constexpr bool IsTask = false;
    };
    template <class T>
    struct TaskResult<Platform::Tasks::Task<T>> {
        static constexpr bool IsTask = true;
        using Type = T;
    };

    explicit PatchHook(int number) : m_Number(number) {}

    template <class R>
    R Run(Values args) const {
        if constexpr (TaskResult<R>::IsTask) {
            return RunAsTask<typename TaskResult<R>::Type>(m_Number, std::move(args));
        } else {
            Values results = Platform::CodePatch::PatchRegistry::GetPatch(m_Number).Invoke(args);
            return PatchValues::FromValues<R>(results, m_Number);
        }
    }

    // Eager: the replacement runs inside the call, and its error ends the task.
    template <class T>
    static Platform::Tasks::Task<T> RunAsTask(int number, Values args) {
        if constexpr (std::is_void_v<T>) {
            Platform::CodePatch::PatchRegistry::GetPatch(number).Invoke(args);
            co_return;
        } else {
            Values results = Platform::CodePatch::PatchRegistry::GetPatch(number).Invoke(args);
            co_return PatchValues::FromValues<T>(results, number);
        }
    }

    int m_Number;
};

}  // namespace GameCode
