#include "build_info.h"

#include "build_info_values.h"

namespace velmora::mcp {

Json build_info_record() {
  return Json{{"arch", build_values::ARCH},       {"commit", build_values::COMMIT},
              {"component", "velmora-mcp"},       {"os", build_values::OS},
              {"profile", build_values::PROFILE}, {"schema", BUILD_INFO_SCHEMA}};
}

}  // namespace velmora::mcp
