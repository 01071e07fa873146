#include "utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace velmora::text {
namespace {

// Every byte that starts a well-formed sequence, with the number of continuation bytes it takes
// and the range its first continuation byte must fall in. The narrowed ranges after E0, ED, F0
// and F4 are the whole of the strictness: they shut out overlong forms, surrogates and values
// past U+10FFFF. Bytes in no row (80..C1, F5..FF) start nothing.
struct LeadRange {
  uint8_t first;
  uint8_t last;
  uint8_t continuations;
  uint8_t lo;
  uint8_t hi;
};

constexpr LeadRange LEAD_RANGES[] = {
    {0x00, 0x7F, 0, 0x80, 0xBF},  // U+0000..U+007F
    {0xC2, 0xDF, 1, 0x80, 0xBF},  // U+0080..U+07FF; C0 and C1 could only be overlong
    {0xE0, 0xE0, 2, 0xA0, 0xBF},  // U+0800..U+0FFF
    {0xE1, 0xEC, 2, 0x80, 0xBF},  // U+1000..U+CFFF
    {0xED, 0xED, 2, 0x80, 0x9F},  // U+D000..U+D7FF, short of the surrogates
    {0xEE, 0xEF, 2, 0x80, 0xBF},  // U+E000..U+FFFF
    {0xF0, 0xF0, 3, 0x90, 0xBF},  // U+10000..U+3FFFF
    {0xF1, 0xF3, 3, 0x80, 0xBF},  // U+40000..U+FFFFF
    {0xF4, 0xF4, 3, 0x80, 0x8F},  // U+100000..U+10FFFF
};

struct Lead {
  bool valid = false;
  uint8_t continuations = 0;
  uint8_t lo = 0x80;
  uint8_t hi = 0xBF;
};

// The rows spread over all 256 byte values, so a lookup costs one index.
constexpr std::array<Lead, 256> LEADS = [] {
  std::array<Lead, 256> leads{};
  for (const LeadRange& r : LEAD_RANGES)
    for (unsigned b = r.first; b <= r.last; ++b) leads[b] = Lead{true, r.continuations, r.lo, r.hi};
  return leads;
}();

constexpr const Lead& lead_of(char c) { return LEADS[static_cast<uint8_t>(c)]; }

// How much of the sequence at text[pos] is well formed: `length` bytes (0 when text[pos] starts
// nothing), and whether they make a whole scalar value.
struct Prefix {
  size_t length;
  bool whole;
};

Prefix well_formed_prefix(std::string_view text, size_t pos) {
  const Lead& lead = lead_of(text[pos]);
  if (!lead.valid) return {0, false};
  size_t length = 1;
  uint8_t lo = lead.lo;
  uint8_t hi = lead.hi;
  for (size_t k = 0; k < lead.continuations; ++k, ++length) {
    if (pos + length >= text.size()) return {length, false};
    const auto b = static_cast<uint8_t>(text[pos + length]);
    if (b < lo || b > hi) return {length, false};
    lo = 0x80;
    hi = 0xBF;
  }
  return {length, true};
}

// The payload bits of a lead byte, by the number of continuation bytes after it.
constexpr uint8_t LEAD_PAYLOAD[] = {0x7F, 0x1F, 0x0F, 0x07};

constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Saved texts run to hundreds of megabytes and are mostly ASCII: a run of eight bytes with no
    // high bit is eight whole characters.
    while (bytes.size() - pos >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + pos, 8);
      if ((word & 0x8080808080808080u) != 0) break;
      pos += 8;
    }
    if (pos == bytes.size()) break;
    const Prefix p = well_formed_prefix(bytes, pos);
    if (!p.whole) return false;
    pos += p.length;
  }
  return true;
}

bool next_scalar(std::string_view text, size_t& pos, char32_t& out) {
  if (pos >= text.size()) return false;
  const Prefix p = well_formed_prefix(text, pos);
  if (!p.whole) return false;
  char32_t c = static_cast<uint8_t>(text[pos]) & LEAD_PAYLOAD[p.length - 1];
  for (size_t k = 1; k < p.length; ++k) c = (c << 6) | (static_cast<uint8_t>(text[pos + k]) & 0x3F);
  out = c;
  pos += p.length;
  return true;
}

char32_t next_scalar_or_replacement(std::string_view text, size_t& pos) {
  char32_t c;
  if (next_scalar(text, pos, c)) return c;
  const Prefix p = well_formed_prefix(text, pos);
  pos += p.length > 0 ? p.length : 1;
  return REPLACEMENT_CHARACTER;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const Prefix p = well_formed_prefix(bytes, pos);
    if (p.whole) {
      out.append(bytes.substr(pos, p.length));
    } else {
      out += REPLACEMENT_UTF8;
    }
    pos += p.length > 0 ? p.length : 1;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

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
    const Lead& lead = lead_of(c);
    if (!lead.valid) {
      failed_ = true;
      return;
    }
    need_ = lead.continuations;
    lo_ = lead.lo;
    hi_ = lead.hi;
  }
}

}  // namespace velmora::text
