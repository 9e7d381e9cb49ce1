// Loads a code patch: Lua source text run in a sandbox, whose result names the operations it
// replaces.
//
// Patch format. A patch is Lua 5.4 source (UTF-8, a leading byte-order mark is skipped;
// precompiled chunks are refused). Its top-level code runs once, at load, and either returns
// a table of replacements or fills the predefined table `patch`:
//
//     local function locate(self, name) return "Assets/Other/" .. name .. ".bytes" end
//     return {
//         [110] = locate,                                           -- by operation number
//         ["GameCode-PlatformHelper-GetPlatformString0"] = function() return "iOS" end,  -- by key
//     }
//
// Keys are operation numbers (integers 0 to MaxOperationNumber) or operation keys, resolved
// through the table given to SetOperationKeys; values are functions. A replacement receives
// the operation's arguments (the object's handle first for an operation of an object) and
// returns the operation's result. Patch code sees only: assert error getmetatable ipairs next
// pairs pcall rawequal rawget rawlen rawset select setmetatable tonumber tostring type xpcall
// _VERSION, the libraries string (without string.dump), table, math, utf8 and coroutine,
// `load` for source text only (its default environment is the patch's own), `print` (writes
// to the engine's log at info level), `host` (the functions of PatchHost), `patch` and `_G`
// (the patch's own global table). Absent: io, os, package, debug, require, dofile, loadfile,
// collectgarbage, string.dump, loading binary chunks. Each patch has its own globals.
//
// Strict mode (the launcher's code-patch state loads with strict = true) also refuses:
// - a global that the patch declares (assigns) under a name that exists already (a
//   predefined name such as `print`, `host` or `patch`); without strict the patch's own
//   global shadows it for that patch only;
// - an operation key that the key table does not know (without strict such an entry is
//   skipped and logged);
// - an operation number that no key of the key table names (only when a key table is set).
//
// Budgets: patch code never runs without one. The top-level code runs with an instruction
// budget (SetInstructionLimit) and every replacement call with its own
// (SetCallInstructionLimit), both by default; each also has a time budget (SetTimeLimit), for
// work that one instruction or one library call does in C (copying or comparing long
// strings). Memory used by the virtual machine while patch code runs is capped
// (SetMemoryLimit). A patch's own pcall cannot catch an overrun: after it, every instruction
// fails. Library functions that do unbounded work in one C call (string.rep, table.concat,
// insert, remove, move, sort, the string scans and pattern functions, load) charge that work
// to the instruction budget. setmetatable refuses a metatable with a __gc field: Lua runs
// finalisers with the hook off, at any later allocation or when the machine closes, where no
// budget reaches them (__close runs under the hook and is allowed). The machine is closed
// under a budget too.
// A load that overruns fails with "the patch exceeded the instruction limit of N instructions
// while loading" (or "the time limit of N ms", "the memory limit of N bytes"); a call that
// overruns writes "Patch: operation N exceeded ..." to the log at error level and raises
// PatchCallError with that text, so the operation fails as its own body's error would.
//
// Libraries: each patch gets its own copies of the tables string, table, math, utf8 and
// coroutine, so a patch that replaces string.rep changes it for itself only. Method calls
// on strings (("x"):rep(3)) use a private copy that no patch can reach; getmetatable("")
// gives a read-only view.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace Platform::CodePatch {

class PatchLoader {
public:
    static constexpr int MaxOperationNumber = 65535;
    static constexpr std::uint64_t DefaultInstructionLimit = 10'000'000;
    static constexpr std::uint64_t DefaultCallInstructionLimit = 10'000'000;
    static constexpr std::uint64_t DefaultTimeLimit = 1000;  // milliseconds
    static constexpr std::size_t DefaultMemoryLimit = 64u << 20;

    // Reads the whole stream and loads it as a patch (see above). On success the registry
    // holds exactly this patch's replacements; a patch of zero bytes or only white space
    // loads nothing and leaves the registry unchanged. Raises PatchLoadError with the reason
    // when the stream cannot be read or the patch cannot be loaded; the registry is then
    // unchanged. `name` is the chunk name used in messages ("patch:3: ...").
    static void Load(std::istream& stream, bool strict, std::string_view name = "patch");
    static void Load(std::string_view source, bool strict, std::string_view name = "patch");

    // The build's table of operation keys with their numbers, for patches that name
    // operations by key and for the strict checks. Replaces any earlier table.
    static void SetOperationKeys(std::map<std::string, int> keys);
    static void ClearOperationKeys();

    // Instructions the top-level code of a patch may run (counted in steps of 1000).
    static void SetInstructionLimit(std::uint64_t instructions);
    // Instructions one replacement call may run (counted in steps of 1000, C work included);
    // 0 means no limit.
    static void SetCallInstructionLimit(std::uint64_t instructions);
    // Wall-clock milliseconds that the top-level code, and each replacement call, may run;
    // 0 means no limit.
    static void SetTimeLimit(std::uint64_t milliseconds);
    // Bytes the virtual machine may hold while patch code runs.
    static void SetMemoryLimit(std::size_t bytes);

    // Back to the default limits and no key table (tests).
    static void ResetSettings();
};

}  // namespace Platform::CodePatch
