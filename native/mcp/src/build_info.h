#pragma once
// The build-info record: what this binary is and what it was built from.

#include "strict_json.h"

namespace velmora::mcp {

inline constexpr const char* BUILD_INFO_SCHEMA = "velmora.build-info.v1";

// {"arch","commit","component","os","profile","schema"}, all strings.
Json build_info_record();

}  // namespace velmora::mcp
