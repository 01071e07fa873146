/*
 * Both forms share the library's dump and its settings, and differ only in indent.
 */
#include "json_writer.h"

namespace velmora::mcp {

std::string dump_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::mcp
