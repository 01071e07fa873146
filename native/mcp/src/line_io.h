#pragma once
// Line input and output on raw file descriptors, byte-exact, with no buffering on the way out.
// A line is the bytes up to and including the next line feed, or up to the end of input. Input
// is checked as UTF-8 and bounded: a line longer than the limit is consumed to its line feed
// but never held past limit + 1 bytes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace velmora::mcp {

inline constexpr size_t MAX_REQUEST_BYTES = 1'048'576;

inline constexpr std::string_view INVALID_UTF8_TEXT = "stream did not contain valid UTF-8";

struct InputLine {
  std::string text;         // the line without its line end; cut short when over_limit
  bool over_limit = false;  // longer than the limit once the line end is removed
};

class LineReader {
 public:
  explicit LineReader(int fd, size_t limit = MAX_REQUEST_BYTES) : fd_(fd), limit_(limit) {}

  // The next line; nullopt at the end of input; a non-blocking descriptor with no data yet is
  // waited for, not taken as the end; or the description of a failed read (the
  // system's text) or of bytes that are not UTF-8. A failed read wins when both happen in the
  // same line. The line end removed is one line feed, then one carriage return before it.
  Result<std::optional<InputLine>, std::string> next();

 private:
  bool refill();  // false at end of input or on error (error_ set)

  int fd_;
  size_t limit_;
  std::array<char, 65536> buf_{};
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

// Writes all of `text` and a line feed, retrying short writes and waiting while a non-blocking
// descriptor is full, so that a line is never left cut short; the system's text on failure.
Result<Unit, std::string> write_line(int fd, std::string_view text);

// `text` (UTF-8) with each control character (U+0000 to U+001F, U+007F to U+009F) written as an
// escape: \n, \r and \t, else \u followed by four hex digits. A value put into a diagnostic
// through it cannot break the diagnostic into several lines or steer a terminal.
std::string escape_controls(std::string_view text);

// One diagnostic line on standard error. Its failure is ignored: diagnostics are all it carries.
void write_diagnostic(std::string_view text);

}  // namespace velmora::mcp
