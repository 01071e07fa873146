#pragma once
// The results of the protocol's own methods.

#include "strict_json.h"

namespace velmora::mcp {

inline constexpr const char* DEFAULT_PROTOCOL_VERSION = "2025-06-18";
inline constexpr const char* SERVER_NAME = "velmora-native";
inline constexpr const char* SERVER_VERSION = "0.1.2-a";

// The handshake answer. It echoes the client's protocolVersion when that is a string, so the
// client always gets a version it offered; it changes no state and may come any number of times.
Json initialize_result(const Json& params);

}  // namespace velmora::mcp
