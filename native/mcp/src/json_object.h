#pragma once
// Objects built member by member. The library's constructor of an object from a braced list of
// members loses the object it was building when memory runs out midway through it: the half-built
// value has no destructor to run. A value built whole first and given its members one by one
// frees all it holds as the exception unwinds.

#include "strict_json.h"

namespace velmora::mcp {

// The object of `members`, each a {"key", value} pair, as Json{{"key", value}, ...} builds it
// (of two members with one key, the first stands). A member's value is moved out of the list
// where the list owns it.
Json json_object(Json::initializer_list_t members);

}  // namespace velmora::mcp
