#pragma once
// UTF-8 checks for bytes that arrive from outside: the line reader feeds its validator a stream
// in pieces, and arguments and paths are shown through the lossy conversion. The rules are the
// shared strict ones, so the server refuses exactly what the saves and catalogues refuse.

#include "utf8.h"

namespace velmora::mcp {

using text::is_valid_utf8;
using text::lossy_utf8;
using text::Utf8Validator;

}  // namespace velmora::mcp
