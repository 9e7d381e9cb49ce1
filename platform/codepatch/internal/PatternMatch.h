// string.find, string.match, string.gmatch and string.gsub as patch code gets them: Lua 5.4's
// pattern matching with the same patterns, results and errors, but with the matcher's work
// charged to the running region's budget as it goes. The library's own matcher can run for
// hours in one C call (".-x" on a long subject is quadratic, "a*a*a*...b" exponential, and a
// plain find of a long needle quadratic), where no instruction hook reaches it. Internal.
//
// These are C functions called by Lua: they raise Lua errors and keep only trivial locals.
#pragma once

struct lua_State;

namespace Platform::CodePatch::internal {

int PatternFind(lua_State* L);
int PatternMatch(lua_State* L);
int PatternGmatch(lua_State* L);
int PatternGsub(lua_State* L);

}  // namespace Platform::CodePatch::internal
