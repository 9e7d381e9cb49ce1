// The Lua state behind the code patches (see LuaVm.h for the rules its C functions follow).
#include "tarnwick/platform/codepatch/internal/LuaVm.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <new>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/internal/PatternMatch.h"
#include "tarnwick/platform/engine/Log.h"

namespace Platform::CodePatch::internal {

namespace {

// The hook runs every this many instructions; budgets are counted in such steps.
constexpr int kHookStep = 1000;
// Allocations from this size on check the clock: one instruction that copies megabytes (a
// concatenation, string.upper) must not run on long after the time is up.
constexpr std::size_t kLargeBlock = 64 * 1024;
// The budget under which the machine closes: patch objects have no finalisers, so only the
// machine's own C finalisers run then, but nothing that runs may run for long.
constexpr Budget kClosingBudget{1'000'000, 1000, 0};
// The largest string string.rep makes (the library's own limit).
constexpr std::uint64_t kMaxRepSize = 0x7fffffff;

// Registry slots, keyed by address.
char kObjectMeta, kErrorMeta, kObjectCache, kMakeEnv, kCollect, kStopped;

// Runs once per machine with the full standard globals and builds the sandbox from them.
// Arguments: the global table, log(level, text), resolve(key) -> number|nil,
// known(number) -> boolean, the host proxy, the largest operation number, the guarded library
// functions ({string = {...}, table = {...}, utf8 = {...}, tonumber = f, load = f}) and
// view(t) -> a read-only userdata through which t can be read.
// Returns make_env(strict) -> env, patch and collect(returned, filled, strict) -> table.
constexpr const char* kBootstrap = R"lua(
local G, log, resolve, known, host, MAX, guarded, view = ...
G.string.dump = nil
local rawload, next, type, error, tostring, select, rawset, rawget, setmetatable =
      guarded.load, G.next, G.type, G.error, G.tostring, G.select, G.rawset, G.rawget,
      G.setmetatable
local mathtype, concat = G.math.type, G.table.concat

-- The libraries as patches get them: the standard ones with the guarded functions in place.
-- Each patch gets its own copy of each library table; these masters stay private.
local function copy(t)
  local c = {}
  for k, v in next, t do c[k] = v end
  return c
end
local libraries = {}
for _, name in G.ipairs({ "string", "table", "math", "utf8", "coroutine" }) do
  local lib = copy(G[name])
  for k, v in next, guarded[name] or {} do lib[k] = v end
  libraries[name] = lib
end

-- coroutine.wrap on the guarded resume and close, so that a coroutine the budget ended is
-- never closed (see LuaVm::GuardedClose); errors as the library's wrap gives them.
do
  local create, status = G.coroutine.create, G.coroutine.status
  local resume, close = guarded.coroutine.resume, guarded.coroutine.close
  local function finish(co, ok, ...)
    if ok then return ... end
    local err = ...
    if status(co) == "dead" then
      local _, closing = close(co)
      if closing ~= nil then err = closing end
    end
    if type(err) == "string" then error(err, 2) end
    error(err, 0)
  end
  libraries.coroutine.wrap = function(f)
    local co = create(f)
    return function(...) return finish(co, resume(co, ...)) end
  end
end

-- Strings index the private master, so that ("x"):rep(3) means the same in every patch and
-- in the machine's own code; getmetatable("") gives a read-only view of the metatable.
local strmeta = G.getmetatable("")
strmeta.__index = libraries.string
strmeta.__metatable = view({ __index = view(libraries.string) })

local base = {}
for _, name in G.ipairs({ "assert", "error", "getmetatable", "ipairs", "next", "pairs",
    "pcall", "rawequal", "rawget", "rawlen", "rawset", "select", "tostring", "type",
    "xpcall", "_VERSION" }) do
  base[name] = G[name]
end
base.tonumber = guarded.tonumber
base.xpcall = guarded.xpcall
-- Lua runs a finaliser with the instruction hook off, at any later allocation or when the
-- machine closes, so no budget could stop one: patch objects get none.
base.setmetatable = function(t, mt)
  if type(mt) == "table" and rawget(mt, "__gc") ~= nil then
    error("finalisers (__gc) are not allowed in patch code", 2)
  end
  return setmetatable(t, mt)
end
base.host = host
base.print = function(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  log(0, concat(parts, "\t"))
end

local function make_env(strict)
  local env, own = {}, {}
  own.patch = {}
  own._G = env
  own.load = function(chunk, name, _, chunkenv)
    if chunkenv == nil then chunkenv = env end
    return rawload(chunk, name, "t", chunkenv)
  end
  for name, lib in next, libraries do own[name] = copy(lib) end
  setmetatable(env, {
    __index = function(_, k)
      local v = own[k]
      if v == nil then v = base[k] end
      return v
    end,
    __newindex = function(t, k, v)
      if strict and (own[k] ~= nil or base[k] ~= nil) then
        error("patch redefines existing name '" .. tostring(k) .. "'", 2)
      end
      rawset(t, k, v)
    end,
    __metatable = false,
  })
  return env, own.patch
end

local function collect(returned, filled, strict)
  local src = filled
  if returned ~= nil then
    if type(returned) ~= "table" then
      error("the patch must return a table of replacements, not a " .. type(returned), 0)
    end
    if returned ~= filled and next(filled) ~= nil then
      error("the patch both returns a table and fills 'patch'", 0)
    end
    src = returned
  end
  local out = {}
  local k, v = next(src)
  while k ~= nil do
    local n
    if mathtype(k) == "integer" then
      n = k
    elseif type(k) == "string" then
      n = resolve(k)
      if n == nil then
        if strict then error("unknown operation key '" .. k .. "'", 0) end
        log(0, "Patch: unknown operation key '" .. k .. "' skipped")
      end
    else
      error("a replacement is keyed by an operation number or key, not by a " ..
            (mathtype(k) or type(k)) .. " value", 0)
    end
    if n ~= nil then
      if n < 0 or n > MAX then
        error("operation number " .. n .. " is out of range (0 to " .. MAX .. ")", 0)
      end
      if type(v) ~= "function" then
        error("the replacement for operation " .. n .. " is a " .. type(v) ..
              ", not a function", 0)
      end
      if out[n] ~= nil then error("operation " .. n .. " is replaced twice", 0) end
      if strict and not known(n) then
        error("operation " .. n .. " is not a hooked operation of this build", 0)
      end
      out[n] = v
    end
    k, v = next(src, k)
  end
  return out
end

return make_env, collect
)lua";

// Message of an exception, for error texts.
std::string MessageOf(const std::exception_ptr& error) {
    // An exception_ptr cannot be inspected directly, so it is rethrown and caught here; the
    // pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a + b < a ? UINT64_MAX : a + b;
}

// The count of the integers from `first` to `last` (0 when last < first).
std::uint64_t SpanCount(lua_Integer first, lua_Integer last) {
    if (last < first) return 0;
    return static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
}

bool IsStringLike(lua_State* L, int index) {
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// The length in bytes of a string argument (a number counts as its text); 0 for others.
std::size_t StringLength(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) return lua_rawlen(L, index);
    return 0;  // a number's text is short
}

// Calls the guarded function's original (upvalue 1) with every argument; its results.
int CallOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The length of a table argument as the table functions see it (honours __len), or -1 when
// the argument is not a table (the original then raises its own error).
lua_Integer TableLength(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) return -1;
    return luaL_len(L, index);
}

// Formats the number by hand because lua_tolstring would turn the stack slot itself into a string
// and allocate in Lua, which may raise an error outside protection.
std::string NumberText(lua_State* L, int index) {
    char buffer[64];
    if (lua_isinteger(L, index))
        std::snprintf(buffer, sizeof buffer, "%" PRId64,
                      static_cast<std::int64_t>(lua_tointeger(L, index)));
    else
        std::snprintf(buffer, sizeof buffer, "%.14g", static_cast<double>(lua_tonumber(L, index)));
    return buffer;
}

}  // namespace

// Turns the budgets on for patch code; nested regions (patch code that calls the application,
// which calls patch code again) run on the outermost region's budget.
class LuaVm::Region {
public:
    Region(LuaVm& vm, lua_State* L, const Budget& budget) : m_Vm(vm), m_Owner(!vm.m_RegionActive) {
        if (!m_Owner) return;
        vm.Begin(budget);
        // The thread the code runs on may still count in single steps from an earlier overrun.
        lua_sethook(L, &LuaVm::CountHook, LUA_MASKCOUNT, kHookStep);
    }
    ~Region() {
        if (!m_Owner) return;
        m_Vm.m_RegionActive = false;
        lua_sethook(m_Vm.m_L, &LuaVm::CountHook, LUA_MASKCOUNT, kHookStep);
    }
    bool Owner() const { return m_Owner; }

private:
    LuaVm& m_Vm;
    bool m_Owner;
};

// Restores the stack top when a C++ scope ends, also by an exception.
class LuaVm::StackGuard {
public:
    explicit StackGuard(lua_State* L) : m_L(L), m_Top(lua_gettop(L)) {}
    // Drops whatever was pushed since construction, so code under a guard must not pop below the
    // saved top and must copy out what it needs before leaving.
    ~StackGuard() { lua_settop(m_L, m_Top); }
    int Top() const { return m_Top; }

private:
    lua_State* m_L;
    int m_Top;
};

LuaVm::LuaVm() {
    m_L = lua_newstate(&LuaVm::Allocate, this);
    if (m_L == nullptr) throw PatchError("cannot create the patch virtual machine");
    lua_State* L = m_L;
    *static_cast<LuaVm**>(lua_getextraspace(L)) = this;
    struct Closer {  // closes the state when the sandbox cannot be built
        lua_State* L;
        bool keep = false;
        ~Closer() {
            if (!keep) lua_close(L);
        }
    } closer{L};
    lua_atpanic(L, &LuaVm::Panic);
    // Set once and kept: new coroutines copy the hook, so patch code cannot escape the budget
    // by running in a coroutine.
    lua_sethook(L, &LuaVm::CountHook, LUA_MASKCOUNT, kHookStep);

    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine}};
    for (const luaL_Reg& lib : libraries) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }

    lua_newtable(L);
    lua_pushcfunction(L, &LuaVm::ObjectToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushliteral(L, "object");
    lua_setfield(L, -2, "__metatable");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectMeta);

    lua_newtable(L);
    lua_pushcfunction(L, &LuaVm::ErrorToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &LuaVm::ErrorGc);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "error");
    lua_setfield(L, -2, "__metatable");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kErrorMeta);

    lua_newtable(L);  // pointer -> handle, weak values
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectCache);

    lua_newtable(L);  // coroutines that the budget ended, weak keys
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kStopped);

    if (luaL_loadbufferx(L, kBootstrap, std::strlen(kBootstrap), "=bootstrap", "t") != LUA_OK)
        throw PatchError("cannot prepare the patch sandbox: " + ErrorText(L, -1));
    lua_pushglobaltable(L);
    lua_pushcfunction(L, &LuaVm::LogLine);
    lua_pushcfunction(L, &LuaVm::ResolveKey);
    lua_pushcfunction(L, &LuaVm::IsKnownNumber);
    lua_newtable(L);  // the host proxy
    lua_newtable(L);
    lua_pushcfunction(L, &LuaVm::HostIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &LuaVm::HostNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_pushinteger(L, PatchLoader::MaxOperationNumber);
    PushGuardedFunctions(L);
    lua_pushcfunction(L, &LuaVm::MakeView);
    if (lua_pcall(L, 8, 2, 0) != LUA_OK)
        throw PatchError("cannot prepare the patch sandbox: " + ErrorText(L, -1));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCollect);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kMakeEnv);
    closer.keep = true;
}

LuaVm::~LuaVm() {
    Begin(kClosingBudget);
    lua_sethook(m_L, &LuaVm::CountHook, LUA_MASKCOUNT, kHookStep);
    lua_close(m_L);
}

void LuaVm::Begin(const Budget& budget) {
    m_RegionActive = true;
    m_InstructionLimit = budget.instructions;
    m_InstructionsUsed = 0;
    m_InstructionsExceeded = false;
    m_HasDeadline = budget.milliseconds != 0;
    if (m_HasDeadline)
        m_Deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(budget.milliseconds);
    m_TimeExceeded = false;
    m_MemoryLimit = budget.memory;
    m_MemoryRefused = false;
}

LuaVm* LuaVm::From(lua_State* L) {
    // Lua copies the main thread's extra space into each new coroutine, so this works for any
    // thread of the machine.
    return *static_cast<LuaVm**>(lua_getextraspace(L));
}

lua_State* LuaVm::Current() const {
    // While a host function runs, this is the thread that called it, possibly a coroutine. Nested
    // loads and calls must push onto that running thread's stack and not onto the suspended main
    // one.
    return m_Current != nullptr ? m_Current : m_L;
}

void* LuaVm::Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* vm = static_cast<LuaVm*>(ud);
    std::size_t old = ptr != nullptr ? osize : 0;  // without a block, osize is a type tag
    if (nsize == 0) {
        std::free(ptr);
        vm->m_MemoryUsed -= old;
        return nullptr;
    }
    if (nsize > old && vm->m_RegionActive) {
        if (vm->m_MemoryLimit != 0 && vm->m_MemoryUsed - old + nsize > vm->m_MemoryLimit) {
            vm->m_MemoryRefused = true;
            return nullptr;
        }
        // Refused as out of memory: Lua cannot raise another error from here. The hook or the
        // next guarded call then ends the region for good.
        if (nsize - old >= kLargeBlock && (vm->m_InstructionsExceeded || vm->TimeIsUp()))
            return nullptr;
    }
    void* block = std::realloc(ptr, nsize);
    if (block == nullptr) return nullptr;
    vm->m_MemoryUsed = vm->m_MemoryUsed - old + nsize;
    return block;
}

bool LuaVm::TimeIsUp() noexcept {
    if (!m_HasDeadline) return false;
    if (!m_TimeExceeded && std::chrono::steady_clock::now() >= m_Deadline) m_TimeExceeded = true;
    return m_TimeExceeded;
}

void LuaVm::CountHook(lua_State* L, lua_Debug*) {
    LuaVm* vm = From(L);
    int count = lua_gethookcount(L);
    if (!vm->m_RegionActive) {
        if (count != kHookStep) lua_sethook(L, &LuaVm::CountHook, LUA_MASKCOUNT, kHookStep);
        return;
    }
    Charge(L, static_cast<std::uint64_t>(count));
}

void LuaVm::Charge(lua_State* L, std::uint64_t units) {
    LuaVm* vm = From(L);
    if (!vm->m_RegionActive) return;
    if (!vm->m_InstructionsExceeded && !vm->m_TimeExceeded) {
        vm->m_InstructionsUsed = SaturatingAdd(vm->m_InstructionsUsed, units);
        if (vm->m_InstructionLimit != 0 && vm->m_InstructionsUsed > vm->m_InstructionLimit)
            vm->m_InstructionsExceeded = true;
        else if (!vm->TimeIsUp())
            return;
    }
    RaiseOverrun(L);
}

void LuaVm::RaiseOverrun(lua_State* L) {
    LuaVm* vm = From(L);
    // From now on every instruction raises, so a patch that catches the error with pcall
    // fails again at its next instruction outside the pcall.
    lua_sethook(L, &LuaVm::CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L,
               vm->m_InstructionsExceeded ? "instruction limit exceeded" : "time limit exceeded");
    std::abort();  // luaL_error does not return
}

LuaVm::Overrun LuaVm::LastOverrun(int status) const {
    if (m_InstructionsExceeded) return Overrun::Instructions;
    if (m_TimeExceeded) return Overrun::Time;
    if (status == LUA_ERRMEM && m_MemoryRefused) return Overrun::Memory;
    return Overrun::None;
}

std::string LuaVm::OverrunText(Overrun overrun, const Budget& budget) const {
    switch (overrun) {
        case Overrun::Instructions:
            return "the instruction limit of " + std::to_string(budget.instructions) +
                   " instructions";
        case Overrun::Time:
            return "the time limit of " + std::to_string(budget.milliseconds) + " ms";
        case Overrun::Memory:
            return "the memory limit of " + std::to_string(budget.memory) + " bytes";
        case Overrun::None:
            break;
    }
    return "";
}

// ---- guarded library functions ----
//
// Each charges the work that its original does in one C call and then runs the original with
// the same arguments, so results and argument errors stay the library's own.

// string.rep: an empty string repeated n times loops n times without allocating anything.
int LuaVm::GuardedRep(lua_State* L) {
    int isInteger = 0;
    lua_Integer n = lua_tointegerx(L, 2, &isInteger);
    if (isInteger && n > 0 && IsStringLike(L, 1) && (lua_isnoneornil(L, 3) || IsStringLike(L, 3))) {
        std::size_t l = 0, lsep = 0;
        lua_tolstring(L, 1, &l);
        if (!lua_isnoneornil(L, 3)) lua_tolstring(L, 3, &lsep);
        if (l + lsep == 0) {
            lua_pushliteral(L, "");
            return 1;
        }
        auto count = static_cast<std::uint64_t>(n);
        std::uint64_t size = l + lsep;
        LuaVm* vm = From(L);
        // Beyond the library's limit or the memory cap the original fails before it loops.
        bool fails = size > kMaxRepSize / count || (vm->m_RegionActive && vm->m_MemoryLimit != 0 &&
                                                    count * size > vm->m_MemoryLimit);
        if (!fails) Charge(L, count + count * size / kBytesPerUnit);
    }
    return CallOriginal(L);
}

// Functions that scan or copy their first argument: upper, lower, reverse, byte, sub, pack,
// unpack, the utf8 scans, tonumber, and load, which compiles its whole chunk in one C call.
// (The pattern functions charge as they match.)
int LuaVm::GuardedScan(lua_State* L) {
    Charge(L, 1 + StringLength(L, 1) / kBytesPerUnit);
    return CallOriginal(L);
}

int LuaVm::GuardedFormat(lua_State* L) {
    std::uint64_t bytes = 0;
    for (int i = 1, top = lua_gettop(L); i <= top; ++i) bytes += StringLength(L, i);
    Charge(L, 1 + bytes / kBytesPerUnit);
    return CallOriginal(L);
}

// table.concat: with an __index metamethod that is a C function, every element is made in C.
int LuaVm::GuardedConcat(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        int isInteger = 1;
        lua_Integer first = lua_isnoneornil(L, 3) ? 1 : lua_tointegerx(L, 3, &isInteger);
        if (isInteger) {
            if (lua_isnoneornil(L, 4)) {
                // The length goes to the original, which then does not ask for it again.
                lua_Integer last = TableLength(L, 1);
                lua_settop(L, 4);
                lua_pushinteger(L, last);
                lua_replace(L, 4);
            }
            lua_Integer last = lua_tointegerx(L, 4, &isInteger);
            if (isInteger) Charge(L, 1 + SpanCount(first, last));
        }
    }
    return CallOriginal(L);
}

// table.insert(t, pos, v) shifts the elements from pos to #t, which __len can make any size.
int LuaVm::GuardedInsert(lua_State* L) {
    if (lua_gettop(L) == 3 && lua_type(L, 1) == LUA_TTABLE) {
        int isInteger = 0;
        lua_Integer pos = lua_tointegerx(L, 2, &isInteger);
        if (isInteger) Charge(L, 1 + SpanCount(pos, TableLength(L, 1)));
    }
    return CallOriginal(L);
}

int LuaVm::GuardedRemove(lua_State* L) {
    if (lua_gettop(L) >= 2 && lua_type(L, 1) == LUA_TTABLE) {
        int isInteger = 0;
        lua_Integer pos = lua_tointegerx(L, 2, &isInteger);
        if (isInteger) Charge(L, 1 + SpanCount(pos, TableLength(L, 1)));
    }
    return CallOriginal(L);
}

// table.move copies every index of the range, present or not.
int LuaVm::GuardedMove(lua_State* L) {
    int firstOk = 0, lastOk = 0;
    lua_Integer first = lua_tointegerx(L, 2, &firstOk);
    lua_Integer last = lua_tointegerx(L, 3, &lastOk);
    if (firstOk && lastOk) Charge(L, 1 + SpanCount(first, last));
    return CallOriginal(L);
}

int LuaVm::GuardedSort(lua_State* L) {
    lua_Integer n = TableLength(L, 1);
    if (n > 1) {
        auto count = static_cast<std::uint64_t>(n);
        std::uint64_t depth = 1;
        while ((count >> depth) != 0) ++depth;
        Charge(L, count > UINT64_MAX / depth ? UINT64_MAX : count * depth);
    }
    return CallOriginal(L);
}

// An error that the count hook raises leaves the thread it was raised on with hooks off
// until a protected call on that thread returns. Until then, two things can still run Lua
// code there: the message handler of an xpcall (at the point of the error) and the __close
// of pending to-be-closed variables of a coroutine that died by it (coroutine.close, wrap).
// Such an error is only raised once the budget is spent, so: the message handler is not
// called then, and a coroutine that died then is marked and never closed.
bool LuaVm::Spent() const noexcept {
    return m_RegionActive && (m_InstructionsExceeded || m_TimeExceeded);
}

int LuaVm::GuardedXpcall(lua_State* L) {
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, &LuaVm::GuardedHandler, 1);
        lua_replace(L, 2);
    }
    return CallOriginal(L);
}

int LuaVm::GuardedHandler(lua_State* L) {
    if (From(L)->Spent()) return lua_gettop(L) > 0 ? 1 : 0;  // the error as it is
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int LuaVm::GuardedResume(lua_State* L) {
    int top = lua_gettop(L);
    luaL_checkstack(L, top + 4, "too many arguments to resume");
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= top; ++i) lua_pushvalue(L, i);
    lua_call(L, top, LUA_MULTRET);
    int results = lua_gettop(L) - top;
    LuaVm* vm = From(L);
    if (lua_type(L, 1) == LUA_TTHREAD && results >= 1 && !lua_toboolean(L, top + 1) &&
        vm->Spent()) {
        luaL_checkstack(L, 3, "cannot mark the coroutine");
        vm->m_RegionActive = false;  // bookkeeping: outside the memory cap
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kStopped);
        lua_pushvalue(L, 1);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        vm->m_RegionActive = true;
        lua_sethook(L, &LuaVm::CountHook, LUA_MASKCOUNT, 1);  // the resumer stops next
    }
    return results;
}

int LuaVm::GuardedClose(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTHREAD) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kStopped);
        lua_pushvalue(L, 1);
        bool stopped = lua_rawget(L, -2) != LUA_TNIL;
        lua_pop(L, 2);
        if (stopped) {
            lua_pushboolean(L, 0);
            lua_pushliteral(L, "the coroutine was ended by the budget and is not closed");
            return 2;
        }
    }
    return CallOriginal(L);
}

int LuaVm::ReadOnly(lua_State* L) {
    return luaL_error(L, "this table is read-only");
}

// view(t): a userdata that reads as t and refuses writes (a table proxy could be changed
// with rawset).
int LuaVm::MakeView(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_newuserdatauv(L, 0, 0);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &LuaVm::ReadOnly);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    return 1;
}

void LuaVm::PushGuardedFunctions(lua_State* L) {
    struct Guard {
        const char* library;  // nullptr: a base function
        const char* name;
        lua_CFunction guard;
        bool wraps = true;  // false: a whole replacement, without the original as upvalue
    };
    static const Guard guards[] = {
        {LUA_STRLIBNAME, "rep", &LuaVm::GuardedRep},
        {LUA_STRLIBNAME, "format", &LuaVm::GuardedFormat},
        {LUA_STRLIBNAME, "upper", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "lower", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "reverse", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "byte", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "sub", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "find", &PatternFind, false},
        {LUA_STRLIBNAME, "match", &PatternMatch, false},
        {LUA_STRLIBNAME, "gmatch", &PatternGmatch, false},
        {LUA_STRLIBNAME, "gsub", &PatternGsub, false},
        {LUA_STRLIBNAME, "pack", &LuaVm::GuardedScan},
        {LUA_STRLIBNAME, "unpack", &LuaVm::GuardedScan},
        {LUA_TABLIBNAME, "concat", &LuaVm::GuardedConcat},
        {LUA_TABLIBNAME, "insert", &LuaVm::GuardedInsert},
        {LUA_TABLIBNAME, "remove", &LuaVm::GuardedRemove},
        {LUA_TABLIBNAME, "move", &LuaVm::GuardedMove},
        {LUA_TABLIBNAME, "sort", &LuaVm::GuardedSort},
        {LUA_UTF8LIBNAME, "len", &LuaVm::GuardedScan},
        {LUA_UTF8LIBNAME, "offset", &LuaVm::GuardedScan},
        {LUA_UTF8LIBNAME, "codepoint", &LuaVm::GuardedScan},
        {LUA_COLIBNAME, "resume", &LuaVm::GuardedResume},
        {LUA_COLIBNAME, "close", &LuaVm::GuardedClose},
        {nullptr, "xpcall", &LuaVm::GuardedXpcall},
        {nullptr, "tonumber", &LuaVm::GuardedScan},
        {nullptr, "load", &LuaVm::GuardedScan},
    };
    lua_newtable(L);
    int result = lua_gettop(L);
    for (const Guard& g : guards) {
        if (g.library != nullptr)
            lua_getglobal(L, g.library);
        else
            lua_pushglobaltable(L);
        if (g.wraps) {
            lua_getfield(L, -1, g.name);
            lua_pushcclosure(L, g.guard, 1);
        } else {
            // In the library's own table too, where argument errors find its name
            // ("bad argument #3 to 'string.gsub'").
            lua_pushcfunction(L, g.guard);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, g.name);
        }
        if (g.library != nullptr) {
            if (lua_getfield(L, result, g.library) != LUA_TTABLE) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushvalue(L, -1);
                lua_setfield(L, result, g.library);
            }
            lua_insert(L, -2);
            lua_setfield(L, -2, g.name);
            lua_pop(L, 2);
        } else {
            lua_setfield(L, result, g.name);
            lua_pop(L, 1);
        }
    }
}

int LuaVm::Panic(lua_State* L) {
    static const char prefix[] = "Patch virtual machine failed outside protection";
    WriteLog(1, prefix, sizeof prefix - 1);
    const char* message = lua_tostring(L, -1);
    if (message != nullptr) WriteLog(1, message, std::strlen(message));
    return 0;  // Lua aborts the process
}

// ---- host functions ----

bool LuaVm::HostExists(const char* name, std::size_t size) noexcept {
    // Building the string can throw, and a C++ exception must not travel through Lua's C frames.
    // The work sits in its own function so that HostIndex holds no object whose destructor a Lua
    // error would skip.
    try {
        return PatchHost::HasFunction(std::string(name, size));
    } catch (...) {
        return false;
    }
}

int LuaVm::HostIndex(lua_State* L) {
    // Keys that are not strings give nil. Testing the type first also keeps lua_tolstring from
    // converting a numeric key in place.
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    std::size_t size = 0;
    const char* name = lua_tolstring(L, 2, &size);
    if (!HostExists(name, size)) {
        lua_pushnil(L);
        return 1;
    }
    // The closure carries the name, not the function. A patch that stores `host.f` in a local
    // therefore still reaches whatever is registered under the name when it calls.
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &LuaVm::HostCall, 1);
    return 1;
}

int LuaVm::HostNewIndex(lua_State* L) {
    return luaL_error(L, "host functions are registered by the application, not by patches");
}

// Does the C++ part of a host call and reports the outcome instead of raising, since a Lua error
// may jump past destructors. Results, message or exception wait in members until HostCall, which
// has no such locals, hands them to Lua.
LuaVm::HostOutcome LuaVm::RunHost(lua_State* L) noexcept {
    lua_State* outer = m_Current;
    try {
        m_HostResults.clear();
        m_HostError.clear();
        m_HostException = nullptr;
        std::size_t size = 0;
        const char* raw = lua_tolstring(L, lua_upvalueindex(1), &size);
        std::string name(raw, size);
        // Looked up again because the name may have been unregistered since the closure was made.
        // The copy stays valid while it runs.
        NativeFunction function = PatchHost::FindFunction(name);
        if (!function) {
            m_HostError = "host function '" + name + "' is not registered";
            return HostOutcome::Message;
        }
        Values args;
        int top = lua_gettop(L);
        args.reserve(static_cast<std::size_t>(top));
        for (int i = 1; i <= top; ++i) {
            Value v;
            if (!ReadValue(L, i, v)) {
                m_HostError = "argument " + std::to_string(i) + " of host function '" + name +
                              "' is a " + luaL_typename(L, i) + ", which cannot cross to C++";
                return HostOutcome::Message;
            }
            args.push_back(std::move(v));
        }
        // Set just for the call itself, so that a replacement invoked by the host function runs on
        // this thread. The saved value is put back afterwards, also on an exception, which keeps
        // nested host calls in order.
        m_Current = L;
        // Kept in a local until the function is done, because a nested host call inside it clears
        // and fills the shared m_HostResults.
        Values results = function(args);
        m_Current = outer;
        m_HostResults = std::move(results);
        return HostOutcome::Results;
    } catch (...) {
        m_Current = outer;
        m_HostException = std::current_exception();
        return HostOutcome::Exception;
    }
}

int LuaVm::HostCall(lua_State* L) {
    LuaVm* vm = From(L);
    switch (vm->RunHost(L)) {
        case HostOutcome::Results: {
            int count = static_cast<int>(vm->m_HostResults.size());
            // Raises a Lua error when the stack cannot grow. The results live in the machine and
            // not in this frame, so nothing is leaked by the jump.
            luaL_checkstack(L, count, "too many results from a host function");
            for (int i = 0; i < count; ++i)
                PushValue(L, vm->m_HostResults[static_cast<std::size_t>(i)]);
            return count;
        }
        case HostOutcome::Message:
            lua_pushlstring(L, vm->m_HostError.data(), vm->m_HostError.size());
            return lua_error(L);
        case HostOutcome::Exception:
            vm->PushPendingException(L);
            return lua_error(L);
    }
    return 0;
}

// An exception of a host function travels through patch code as a userdata that owns it,
// so that it can be rethrown unchanged when it reaches C++ again.
void LuaVm::PushPendingException(lua_State* L) {
    void* block = lua_newuserdatauv(L, sizeof(std::exception_ptr), 0);
    // The exception is constructed before the metatable is attached. In the other order a
    // collection could run ErrorGc on raw memory.
    new (block) std::exception_ptr(m_HostException);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kErrorMeta);
    lua_setmetatable(L, -2);
    // The userdata now holds its own reference, so the exception is not kept alive here after Lua
    // collects it.
    m_HostException = nullptr;
}

void LuaVm::FillScratchWithMessage(const std::exception_ptr& error) noexcept {
    try {
        m_Scratch = MessageOf(error);
    } catch (...) {
        m_Scratch.clear();
    }
}

int LuaVm::ErrorToString(lua_State* L) {
    LuaVm* vm = From(L);
    vm->FillScratchWithMessage(*static_cast<std::exception_ptr*>(lua_touserdata(L, 1)));
    // The text comes from a member because lua_pushlstring can raise on lack of memory, and a
    // local string would then not be destroyed.
    lua_pushlstring(L, vm->m_Scratch.data(), vm->m_Scratch.size());
    return 1;
}

int LuaVm::ErrorGc(lua_State* L) {
    // Ends only the exception_ptr's life and its reference to the exception; Lua frees the memory
    // block itself.
    static_cast<std::exception_ptr*>(lua_touserdata(L, 1))->~exception_ptr();
    return 0;
}

// ---- sandbox services ----

void LuaVm::WriteLog(int level, const char* text, std::size_t size) noexcept {
    // Callers are Lua C functions and the panic handler, which cannot let a C++ exception through,
    // so a failing log write is dropped. Level 0 is info; any other level is written as an error.
    try {
        std::string line(text, size);
        if (level == 0)
            Platform::Engine::Log::Info(line);
        else
            Platform::Engine::Log::Error(line);
    } catch (...) {
    }
}

int LuaVm::LogLine(lua_State* L) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    if (text != nullptr) WriteLog(static_cast<int>(lua_tointeger(L, 1)), text, size);
    return 0;
}

// Gives -1 when there is no key table, the key is missing or the lookup throws. ResolveKey turns
// each negative number into nil, which collect treats as an unknown key.
int LuaVm::FindKey(const char* key, std::size_t size) const noexcept {
    if (m_Keys == nullptr) return -1;
    try {
        auto it = m_Keys->find(std::string(key, size));
        return it == m_Keys->end() ? -1 : it->second;
    } catch (...) {
        return -1;
    }
}

int LuaVm::ResolveKey(lua_State* L) {
    std::size_t size = 0;
    const char* key = lua_tolstring(L, 1, &size);
    int number = key != nullptr ? From(L)->FindKey(key, size) : -1;
    if (number < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, number);
    return 1;
}

bool LuaVm::KnowsNumber(std::int64_t number) const noexcept {
    if (m_Keys == nullptr || m_Keys->empty()) return true;  // nothing to check against
    // The map is ordered by key, so finding a number takes a full scan. It runs once per
    // replacement at load and only in strict mode.
    for (const auto& entry : *m_Keys)
        if (entry.second == number) return true;
    return false;
}

int LuaVm::IsKnownNumber(lua_State* L) {
    lua_pushboolean(L, From(L)->KnowsNumber(static_cast<std::int64_t>(lua_tointeger(L, 1))));
    return 1;
}

// ---- value bridge ----

int LuaVm::ObjectToString(lua_State* L) {
    // The name stays on the stack below the result, which keeps the string alive while it is
    // formatted.
    lua_getiuservalue(L, 1, 1);
    const char* name = lua_tostring(L, -1);
    lua_pushfstring(L, "%s: %p", name != nullptr ? name : "object",
                    *static_cast<void**>(lua_touserdata(L, 1)));
    return 1;
}

// Each kind pushes exactly one value, and callers count on that for stack positions. Callers must
// have reserved room, including the few extra slots PushObject uses while it works.
void LuaVm::PushValue(lua_State* L, const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Nil:
            lua_pushnil(L);
            break;
        case Value::Kind::Boolean:
            lua_pushboolean(L, value.AsBool() ? 1 : 0);
            break;
        case Value::Kind::Integer:
            lua_pushinteger(L, static_cast<lua_Integer>(value.AsInteger()));
            break;
        case Value::Kind::Number:
            lua_pushnumber(L, static_cast<lua_Number>(value.AsNumber()));
            break;
        case Value::Kind::String:
            lua_pushlstring(L, value.AsString().data(), value.AsString().size());
            break;
        case Value::Kind::Object:
            PushObject(L, value.AsObject());
            break;
    }
}

void LuaVm::PushObject(lua_State* L, const ObjectHandle& handle) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCache);
    // Reusing the cached userdata is what makes two pushes of one object equal in Lua, since
    // userdata compare by identity.
    if (lua_rawgetp(L, -1, handle.Pointer) == LUA_TUSERDATA) {
        lua_getiuservalue(L, -1, 1);
        std::size_t size = 0;
        const char* name = lua_tolstring(L, -1, &size);
        // An address alone is not enough, because the same address can be pushed under another
        // type name. Lengths are compared first, so memcmp stays within both strings.
        bool same = name != nullptr && size == handle.TypeName.size() &&
                    std::memcmp(name, handle.TypeName.data(), size) == 0;
        lua_pop(L, 1);
        if (same) {
            lua_remove(L, -2);
            return;
        }
    }
    // Removes the nil or the handle with the other type name, leaving the cache table on top for
    // the store below.
    lua_pop(L, 1);
    void** slot = static_cast<void**>(lua_newuserdatauv(L, sizeof(void*), 1));
    *slot = handle.Pointer;
    lua_pushlstring(L, handle.TypeName.data(), handle.TypeName.size());
    lua_setiuservalue(L, -2, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectMeta);
    lua_setmetatable(L, -2);
    // A second reference is pushed because lua_rawsetp pops one. The cache is then at -3, under
    // both references, and removing it leaves just the handle.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, handle.Pointer);  // the newest handle of a pointer takes the slot
    lua_remove(L, -2);
}

namespace {

bool HasMetatable(lua_State* L, int index, const void* key) {
    // Without a metatable nothing is pushed, so there is nothing to pop on this path.
    if (!lua_getmetatable(L, index)) return false;
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    // Compares table identity with the registry's copy, so only userdata made by this class for
    // that key match and their contents can be cast without guessing.
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

}  // namespace

bool LuaVm::IsObject(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TUSERDATA && HasMetatable(L, index, &kObjectMeta);
}

bool LuaVm::IsError(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TUSERDATA && HasMetatable(L, index, &kErrorMeta);
}

bool LuaVm::ReadValue(lua_State* L, int index, Value& out) {
    // The userdata case pushes a value, which would shift a relative index such as -1.
    index = lua_absindex(L, index);
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            out = Value();
            return true;
        case LUA_TBOOLEAN:
            out = Value(lua_toboolean(L, index) != 0);
            return true;
        case LUA_TNUMBER:
            // Keeps Lua's two number subtypes apart: 3 arrives as Integer and 3.0 as Number.
            if (lua_isinteger(L, index))
                out = Value(static_cast<std::int64_t>(lua_tointeger(L, index)));
            else
                out = Value(static_cast<double>(lua_tonumber(L, index)));
            return true;
        case LUA_TSTRING: {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            out = Value(std::string(text, size));
            return true;
        }
        case LUA_TUSERDATA: {
            // Refuses foreign userdata, including a caught host exception that patch code tries to
            // pass on as a value.
            if (!IsObject(L, index)) return false;
            void* pointer = *static_cast<void**>(lua_touserdata(L, index));
            lua_getiuservalue(L, index, 1);
            std::size_t size = 0;
            const char* name = lua_tolstring(L, -1, &size);
            std::string typeName = name != nullptr ? std::string(name, size) : std::string();
            lua_pop(L, 1);
            out = Value(ObjectHandle{pointer, std::move(typeName)});
            return true;
        }
        // Tables, functions and coroutines end here, with `out` unchanged; the caller words the
        // error.
        default:
            return false;
    }
}

// Works from the type alone and does not call tostring, whose metamethod would run patch code
// outside lua_pcall. An error table is therefore reported by its type only.
std::string LuaVm::ErrorText(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (IsError(L, index))
        return MessageOf(*static_cast<std::exception_ptr*>(lua_touserdata(L, index)));
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            return std::string(text, size);
        }
        case LUA_TNUMBER:
            return NumberText(L, index);
        default:
            return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
    }
}

// ---- loading and calling ----

LoadedPatch LuaVm::Load(std::string_view source, std::string_view name,
                        const LoadOptions& options) {
    lua_State* L = Current();
    StackGuard guard(L);
    if (!lua_checkstack(L, 8)) throw PatchLoadError("the patch virtual machine is out of stack");
    std::string chunkName = "=" + std::string(name);

    struct KeysScope {
        LuaVm& vm;
        const std::map<std::string, int>* saved;
        ~KeysScope() { vm.m_Keys = saved; }
    } keysScope{*this, m_Keys};
    m_Keys = options.keys;

    lua_rawgetp(L, LUA_REGISTRYINDEX, &kMakeEnv);
    lua_pushboolean(L, options.strict ? 1 : 0);
    if (lua_pcall(L, 1, 2, 0) != LUA_OK)
        throw PatchLoadError("cannot prepare the patch environment: " + ErrorText(L, -1));
    int env = lua_gettop(L) - 1;
    int filled = lua_gettop(L);

    int status = luaL_loadbufferx(L, source.data(), source.size(), chunkName.c_str(), "t");
    if (status == LUA_ERRSYNTAX) throw PatchLoadError("syntax error: " + ErrorText(L, -1));
    if (status != LUA_OK) throw PatchLoadError(ErrorText(L, -1));
    lua_pushvalue(L, env);
    lua_setupvalue(L, -2, 1);  // the chunk's _ENV

    // A spent budget fails the load also when the code then returned (an overrun inside a
    // coroutine that it resumed).
    auto failOnOverrun = [&](Overrun overrun) {
        if (overrun != Overrun::None)
            throw PatchLoadError("the patch exceeded " + OverrunText(overrun, options.budget) +
                                 " while loading");
    };

    Overrun overrun = Overrun::None;
    {
        Region region(*this, L, options.budget);
        status = lua_pcall(L, 0, 1, 0);
        if (region.Owner()) overrun = LastOverrun(status);
    }
    failOnOverrun(overrun);
    if (status != LUA_OK) throw PatchLoadError("runtime error: " + ErrorText(L, -1));
    int returned = lua_gettop(L);

    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCollect);
    lua_pushvalue(L, returned);
    lua_pushvalue(L, filled);
    lua_pushboolean(L, options.strict ? 1 : 0);
    {
        Region region(*this, L, options.budget);
        status = lua_pcall(L, 3, 1, 0);
        if (region.Owner()) overrun = LastOverrun(status);
    }
    failOnOverrun(overrun);
    if (status != LUA_OK) throw PatchLoadError("invalid patch: " + ErrorText(L, -1));
    int out = lua_gettop(L);

    LoadedPatch patch;
    lua_pushnil(L);
    while (lua_next(L, out) != 0) {
        auto number = static_cast<std::size_t>(lua_tointeger(L, -2));
        lua_pop(L, 1);
        if (number >= patch.present.size()) patch.present.resize(number + 1, false);
        patch.present[number] = true;
    }
    lua_pushvalue(L, out);
    patch.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return patch;
}

Values LuaVm::Call(int ref, int number, const Values& args, const Budget& budget) {
    lua_State* L = Current();
    StackGuard guard(L);
    if (args.size() > 200 || !lua_checkstack(L, static_cast<int>(args.size()) + 8))
        throw PatchCallError("too many arguments for operation " + std::to_string(number));
    int base = guard.Top();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_rawgeti(L, -1, number);
    lua_remove(L, -2);
    for (const Value& arg : args) PushValue(L, arg);

    int status = LUA_OK;
    Overrun overrun = Overrun::None;
    {
        Region region(*this, L, budget);
        status = lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, 0);
        if (region.Owner()) overrun = LastOverrun(status);
    }
    if (overrun != Overrun::None) {
        // Ended by its budget (or returned after spending it inside a coroutine): the caller
        // sees the operation fail, the log says why.
        std::string message =
            "operation " + std::to_string(number) + " exceeded " + OverrunText(overrun, budget);
        Platform::Engine::Log::Error("Patch: " + message);
        throw PatchCallError(message);
    }
    if (status != LUA_OK) {
        if (IsError(L, -1)) {
            std::exception_ptr error = *static_cast<std::exception_ptr*>(lua_touserdata(L, -1));
            std::rethrow_exception(error);
        }
        throw PatchCallError(ErrorText(L, -1));
    }
    Values results;
    int top = lua_gettop(L);
    results.reserve(static_cast<std::size_t>(top - base));
    for (int i = base + 1; i <= top; ++i) {
        Value v;
        if (!ReadValue(L, i, v))
            throw PatchCallError("operation " + std::to_string(number) + " returned a " +
                                 luaL_typename(L, i) + " as result " + std::to_string(i - base) +
                                 ", which cannot cross to C++");
        results.push_back(std::move(v));
    }
    return results;
}

void LuaVm::Unref(int ref) {
    // All threads of a machine share one registry, so the main state serves here even while a
    // coroutine runs.
    luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
}

// ---- the shared machine ----

namespace {

std::shared_ptr<LuaVm>& SharedSlot() {
    static std::shared_ptr<LuaVm> vm;
    return vm;
}

}  // namespace

// Created at the first load and shared by later ones, so successive patches live in one machine
// with separate environments.
std::shared_ptr<LuaVm> SharedVm() {
    auto& vm = SharedSlot();
    if (!vm) vm = std::make_shared<LuaVm>();
    return vm;
}

void ResetSharedVm() {
    // Gives up only the slot's share. The machine closes when its last owner lets go, so tables
    // still in use keep it running.
    SharedSlot().reset();
}

}  // namespace Platform::CodePatch::internal
