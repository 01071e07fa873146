#include "line_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "utf8.h"
#include "utf8_stream.h"

namespace velmora::mcp {

namespace {

// A launcher may hand down a descriptor that is non-blocking, and then a read with no data yet
// or a write into a full pipe answers "try again" instead of waiting. That is not the end of the
// stream, so the wait happens here. Readiness includes hang-up and error: the retried read or
// write then reports which. False only when poll() itself fails (errno set).
bool wait_until_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (::poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool is_try_again(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

bool LineReader::refill() {
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (is_try_again(errno) && wait_until_ready(fd_, POLLIN)) continue;
    error_ = errno;
    return false;
  }
}

Result<std::optional<InputLine>, std::string> LineReader::next() {
  InputLine line;
  Utf8Validator utf8;
  bool got_any = false;
  bool saw_line_feed = false;
  size_t content_bytes = 0;  // all bytes before the line feed, kept or not
  char last_byte = 0;
  while (!saw_line_feed) {
    if (pos_ == len_) {
      if (eof_ || error_ != 0 || !refill()) break;
    }
    const char* begin = buf_.data() + pos_;
    const size_t avail = len_ - pos_;
    const void* lf = std::memchr(begin, '\n', avail);
    const size_t chunk = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : avail;
    got_any = true;
    utf8.feed(std::string_view(begin, lf ? chunk + 1 : chunk));
    if (chunk > 0) {
      // Bytes past limit + 1 cannot change the verdict (over the limit either way), so they
      // are checked and dropped rather than held.
      const size_t room = limit_ + 1 - line.text.size();
      line.text.append(begin, chunk < room ? chunk : room);
      content_bytes += chunk;
      last_byte = begin[chunk - 1];
    }
    pos_ += lf ? chunk + 1 : chunk;
    saw_line_feed = lf != nullptr;
  }
  if (error_ != 0) return Fail{std::string(std::strerror(error_))};
  if (!got_any) return std::optional<InputLine>{};
  if (!utf8.complete()) return Fail{std::string(INVALID_UTF8_TEXT)};
  size_t length = content_bytes;
  if (saw_line_feed && length > 0 && last_byte == '\r') --length;
  line.over_limit = length > limit_;
  if (!line.over_limit) line.text.resize(length);
  return std::optional<InputLine>{std::move(line)};
}

Result<Unit, std::string> write_line(int fd, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  out.append(text);
  out += '\n';
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    // Giving up part-way would leave a cut line that no client can parse.
    if (is_try_again(errno) && wait_until_ready(fd, POLLOUT)) continue;
    return Fail{std::string(std::strerror(errno))};
  }
  return Unit{};
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const text::ControlCharacter control = text::control_character_at(text, i);
    const unsigned code = control.code;
    if (control.length == 0) {
      out += text[i];
      continue;
    }
    i += control.length - 1;
    if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\t') {
      out += "\\t";
    } else {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\u00";
      out += HEX[(code >> 4) & 0xF];
      out += HEX[code & 0xF];
    }
  }
  return out;
}

void write_diagnostic(std::string_view text) { (void)write_line(STDERR_FILENO, text); }

}  // namespace velmora::mcp
