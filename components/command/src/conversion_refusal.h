#pragma once
// Why a parsed command has no world command. The enumerator names are the last segment of the
// catalogue key of the reason ("terminal.transport_error.<name>").

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::command {

enum class ConversionRefusal : uint8_t {
  unsupported_command = 0,    // the verb never reaches the world
  invalid_stable_id = 1,      // the subject's id does not read as an id of its kind
  unsupported_time_rate = 2,  // a rate with a fraction other than one half
};

std::string_view refusal_name(ConversionRefusal refusal);
// "terminal.transport_error." followed by the refusal's name.
std::string catalogue_key(ConversionRefusal refusal);

}  // namespace velmora::command
