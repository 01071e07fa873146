#pragma once
// The placeholder names a message text declares, as catalogue validation reads them: "{", then
// one or more ASCII letters, digits or "_", then "}". This is stricter than substitution, which
// takes whatever stands between a "{" and the next "}"; the two scanners differ on purpose.

#include <set>
#include <string_view>

namespace velmora::localisation {

// Ordered by bytes; a name that occurs twice counts once. The views point into `text`.
std::set<std::string_view> placeholder_names(std::string_view text);

}  // namespace velmora::localisation
