// The Lua state behind the code patches: the sandbox, the instruction and memory budgets,
// the value bridge in both directions and the host-function trampolines. Internal to the
// layer.
//
// Lua raises errors with longjmp, which must never cross a C++ frame that owns objects with
// destructors. So every C function that Lua calls does its C++ work in a separate helper
// that catches everything and leaves its outcome in the machine's side buffers; only after
// that helper has returned does the C function push values or raise. Outside patch code the
// memory cap is lifted, so the machine's own bookkeeping fails only when the process itself
// is out of memory (Lua's panic handler then ends the process).
//
// Budgets. Patch code runs inside a region with three budgets: instructions (counted by the
// count hook), wall-clock time (checked by the hook, by every guarded library call and by
// every large allocation, because one instruction can copy or compare many megabytes) and
// memory. Library functions whose work in one C call does not show in the instruction count
// (string.rep, table.concat, insert, remove, move, sort, the string scans, the pattern
// matcher, load) are replaced by guarded versions that charge their work to the budget
// before or while they do it. Finalisers (__gc) are refused by the sandbox's setmetatable:
// Lua runs them with the hook off, at any allocation or when the machine closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/platform/codepatch/Value.h"

struct lua_State;
struct lua_Debug;

namespace Platform::CodePatch::internal {

// What one region of patch code may use; 0 means no limit.
struct Budget {
    std::uint64_t instructions = 0;
    std::uint64_t milliseconds = 0;
    std::size_t memory = 0;
};

struct LoadOptions {
    bool strict = false;
    const std::map<std::string, int>* keys = nullptr;  // may be empty
    Budget budget;
};

struct LoadedPatch {
    int ref = -1;               // registry reference of the table number -> function
    std::vector<bool> present;  // present[n]: a replacement is registered under n
};

// Work done in C is charged as one instruction per this many bytes read or written (a Lua
// instruction costs about as much as copying or scanning that many bytes).
constexpr std::uint64_t kBytesPerUnit = 32;

class LuaVm {
public:
    LuaVm();
    ~LuaVm();
    LuaVm(const LuaVm&) = delete;
    LuaVm& operator=(const LuaVm&) = delete;

    // Compiles and runs a (non-empty) patch and collects its replacements. PatchLoadError on
    // every failure; the machine is left as it was apart from garbage.
    LoadedPatch Load(std::string_view source, std::string_view name, const LoadOptions& options);
    // Runs the function registered under `number` in the table `ref`.
    Values Call(int ref, int number, const Values& args, const Budget& budget);
    void Unref(int ref);

    // Charges `units` instructions of work done in C to the running region's budget; raises
    // the budget's Lua error when it is spent (also when the time is up). For C functions of
    // the sandbox (longjmp-safe callers).
    static void Charge(lua_State* L, std::uint64_t units);

private:
    class Region;
    class StackGuard;
    enum class HostOutcome { Results, Message, Exception };
    enum class Overrun { None, Instructions, Time, Memory };

    static LuaVm* From(lua_State* L);
    static void* Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    static void CountHook(lua_State* L, lua_Debug* ar);
    static int Panic(lua_State* L);
    [[noreturn]] static void RaiseOverrun(lua_State* L);
    bool TimeIsUp() noexcept;
    // Which budget the last region overran, and its message for `what`.
    Overrun LastOverrun(int status) const;
    std::string OverrunText(Overrun overrun, const Budget& budget) const;

    // Guarded library functions (upvalue 1: the original); see LuaVm.cpp.
    static int GuardedRep(lua_State* L);
    static int GuardedScan(lua_State* L);
    static int GuardedFormat(lua_State* L);
    static int GuardedConcat(lua_State* L);
    static int GuardedInsert(lua_State* L);
    static int GuardedRemove(lua_State* L);
    static int GuardedMove(lua_State* L);
    static int GuardedSort(lua_State* L);
    static int GuardedXpcall(lua_State* L);
    static int GuardedHandler(lua_State* L);
    static int GuardedResume(lua_State* L);
    static int GuardedClose(lua_State* L);
    bool Spent() const noexcept;
    static int ReadOnly(lua_State* L);
    static int MakeView(lua_State* L);
    static void PushGuardedFunctions(lua_State* L);

    // Starts the budgets of an outermost region.
    void Begin(const Budget& budget);

    // C functions called by Lua (longjmp-safe: trivial locals only).
    static int HostIndex(lua_State* L);
    static int HostNewIndex(lua_State* L);
    static int HostCall(lua_State* L);
    static int LogLine(lua_State* L);
    static int ResolveKey(lua_State* L);
    static int IsKnownNumber(lua_State* L);
    static int ObjectToString(lua_State* L);
    static int ErrorToString(lua_State* L);
    static int ErrorGc(lua_State* L);

    // C++ helpers of those functions: they never raise Lua errors and never throw.
    HostOutcome RunHost(lua_State* L) noexcept;
    static bool HostExists(const char* name, std::size_t size) noexcept;
    static void WriteLog(int level, const char* text, std::size_t size) noexcept;
    int FindKey(const char* key, std::size_t size) const noexcept;
    bool KnowsNumber(std::int64_t number) const noexcept;
    void FillScratchWithMessage(const std::exception_ptr& error) noexcept;

    // Value bridge. Push* run inside Lua's protection or with the cap lifted and keep only
    // trivial locals; ReadValue raises no Lua error and returns false for a value that cannot
    // cross (a table, a function, a coroutine, a foreign userdata).
    static void PushValue(lua_State* L, const Value& value);
    static void PushObject(lua_State* L, const ObjectHandle& handle);
    void PushPendingException(lua_State* L);
    static bool IsObject(lua_State* L, int index);
    static bool IsError(lua_State* L, int index);
    static bool ReadValue(lua_State* L, int index, Value& out);
    static std::string ErrorText(lua_State* L, int index);

    // The thread calls run on: the innermost thread that called a host function, else the
    // main thread (so that a host function called inside a coroutine can call patch code).
    lua_State* Current() const;

    lua_State* m_L = nullptr;
    lua_State* m_Current = nullptr;

    // Budgets of the outermost region running patch code.
    bool m_RegionActive = false;
    std::uint64_t m_InstructionLimit = 0;
    std::uint64_t m_InstructionsUsed = 0;
    bool m_InstructionsExceeded = false;
    bool m_HasDeadline = false;
    std::chrono::steady_clock::time_point m_Deadline;
    bool m_TimeExceeded = false;
    std::size_t m_MemoryLimit = 0;
    std::size_t m_MemoryUsed = 0;
    bool m_MemoryRefused = false;

    // Side buffers of the host trampolines.
    Values m_HostResults;
    std::string m_HostError;
    std::exception_ptr m_HostException;
    std::string m_Scratch;

    // Valid during Load.
    const std::map<std::string, int>* m_Keys = nullptr;
};

// The machine shared by the loader and the registry, created on first use.
std::shared_ptr<LuaVm> SharedVm();
void ResetSharedVm();

}  // namespace Platform::CodePatch::internal
