#pragma once
// How the server writes JSON: object keys in byte order at every level (the value type keeps
// them sorted), doubles in their shortest round-trip form, non-finite numbers as null, and any
// invalid UTF-8 replaced by U+FFFD rather than refused, so writing never fails.

#include <string>

#include "strict_json.h"

namespace velmora::mcp {

// One line's worth: no whitespace between tokens, no line end.
std::string dump_compact(const Json& value);

// The readable form: two spaces per level, one member or element per line, ": " after a key,
// [] and {} when empty, and no line end after the last line.
std::string dump_pretty(const Json& value);

}  // namespace velmora::mcp
