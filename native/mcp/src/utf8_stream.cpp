#include "utf8_stream.h"

namespace velmora::mcp {
namespace {

// What a lead byte opens: how many continuation bytes follow and the range of the first one,
// which is where overlong forms, surrogates and values past U+10FFFF are shut out.
struct Lead {
  uint8_t need;
  uint8_t lo;
  uint8_t hi;
  bool valid;
};

constexpr Lead classify_lead(uint8_t b) {
  if (b < 0x80) return {0, 0x80, 0xBF, true};
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, true};
  if (b == 0xE0) return {2, 0xA0, 0xBF, true};
  if (b == 0xED) return {2, 0x80, 0x9F, true};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, true};
  if (b == 0xF0) return {3, 0x90, 0xBF, true};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, true};
  if (b == 0xF4) return {3, 0x80, 0x8F, true};
  return {0, 0x80, 0xBF, false};
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

void Utf8Validator::feed(std::string_view bytes) {
  if (failed_) return;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (need_ > 0) {
      if (b < lo_ || b > hi_) {
        failed_ = true;
        return;
      }
      --need_;
      lo_ = 0x80;
      hi_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    const Lead lead = classify_lead(b);
    if (!lead.valid) {
      failed_ = true;
      return;
    }
    need_ = lead.need;
    lo_ = lead.lo;
    hi_ = lead.hi;
  }
}

bool is_valid_utf8(std::string_view bytes) {
  Utf8Validator v;
  v.feed(bytes);
  return v.complete();
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const Lead lead = classify_lead(static_cast<uint8_t>(bytes[i]));
    if (!lead.valid) {
      out += REPLACEMENT;
      ++i;
      continue;
    }
    // Take the longest well-formed prefix of the sequence; a broken sequence is replaced
    // as one unit and the offending byte starts afresh.
    size_t j = i + 1;
    uint8_t lo = lead.lo;
    uint8_t hi = lead.hi;
    size_t left = lead.need;
    while (left > 0 && j < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[j]);
      if (b < lo || b > hi) break;
      ++j;
      --left;
      lo = 0x80;
      hi = 0xBF;
    }
    if (left == 0) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += REPLACEMENT;
    }
    i = j;
  }
  return out;
}

}  // namespace velmora::mcp
