#pragma once
// Operating-system errors as users and logs see them. Codes are errno values; the text is the
// system's message followed by the code, so a report names the cause in words and in a form
// that can be looked up.

#include <string>

namespace velmora::platform {

// "No such file or directory (os error 2)"; a code the system has no message for reads
// "Unknown error 222 (os error 222)".
std::string os_error_reason(int code);

// Whether the error means that a path names nothing: a missing entry, or a file where a folder
// of the path was expected.
bool is_not_found(int code);

}  // namespace velmora::platform
