#pragma once
// UTF-8 checks for bytes that arrive from outside: a validator that can be fed a stream in
// pieces, and a lossy conversion for showing arbitrary bytes (arguments, paths) as text.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::mcp {

// Strict UTF-8: overlong forms, surrogates (U+D800..U+DFFF), values above U+10FFFF and
// truncated sequences are all invalid. Feed bytes in any split; the verdict is the same.
class Utf8Validator {
 public:
  void feed(std::string_view bytes);
  // True while every byte so far was valid and no sequence is left open.
  bool complete() const { return !failed_ && need_ == 0; }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
  uint8_t need_ = 0;   // continuation bytes still expected
  uint8_t lo_ = 0x80;  // allowed range of the next continuation byte
  uint8_t hi_ = 0xBF;
};

bool is_valid_utf8(std::string_view bytes);

// Bytes as text: every maximal invalid subpart becomes one U+FFFD, as Unicode recommends.
std::string lossy_utf8(std::string_view bytes);

}  // namespace velmora::mcp
