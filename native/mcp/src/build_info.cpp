/*
 * Pairs the constants of build_values with a fixed component name and the schema name, giving one
 * flat record that depends on no server state.
 */
#include "build_info.h"

#include "build_info_values.h"
#include "json_object.h"

namespace velmora::mcp {

Json build_info_record() {
  return json_object({{"arch", build_values::ARCH},
                      {"commit", build_values::COMMIT},
                      {"component", "velmora-mcp"},
                      {"os", build_values::OS},
                      {"profile", build_values::PROFILE},
                      {"schema", BUILD_INFO_SCHEMA}});
}

}  // namespace velmora::mcp
