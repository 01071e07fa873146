#include "causal_record.h"

#include <charconv>

#include "utf8.h"

namespace velmora::causality {

namespace {

void append_hex_escape(std::string& out, unsigned code) {
  constexpr char DIGITS[] = "0123456789abcdef";
  out += "\\u{";
  if (code >= 16) out += DIGITS[(code >> 4) & 0xF];
  out += DIGITS[code & 0xF];
  out += '}';
}

// The quoted form of a text payload. Quote and backslash are escaped so that the closing quote
// is unambiguous; control characters (C0, DEL and the C1 range U+0080..U+009F) are escaped so
// that the text stays on one line and shows what it holds. Everything else is copied as it is.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    const text::ControlCharacter control = text::control_character_at(text, i);
    if (control.length == 0) {
      out += static_cast<char>(c);
      continue;
    }
    append_hex_escape(out, control.code);
    i += control.length - 1;
  }
  out += '"';
}

}  // namespace

std::string origin_text(const CauseOrigin& origin) {
  std::string out(fmt_name(origin.kind()));
  out += '(';
  if (const auto* seq = std::get_if<0>(&origin.value)) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, *seq).ptr;
    out.append(digits, end);
  } else {
    std::visit(
        [&](const auto& payload) {
          if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, std::string>) {
            append_quoted(out, payload);
          }
        },
        origin.value);
  }
  out += ')';
  return out;
}

std::vector<SubjectRef> CausalRecord::subjects() const {
  std::vector<SubjectRef> out;
  out.reserve(related.size() + 1);
  out.push_back(subject);
  out.insert(out.end(), related.begin(), related.end());
  return out;
}

}  // namespace velmora::causality
