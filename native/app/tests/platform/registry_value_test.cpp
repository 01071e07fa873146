/*
 * Pins both conversions between UTF-8 text and a registry value, which here is a run of bytes with
 * a type code. Writing gives little-endian UTF-16 with a closing NUL. Reading takes the three
 * string types back to text, while the other type codes tried yield an error.
 */
#include "registry_value.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

using namespace std::string_view_literals;

TEST(RegistryValue, TextBecomesUtf16WithATerminatingNul) {
  EXPECT_EQ(string_to_registry_value("ab"),
            (RegistryValue{{0x61, 0x00, 0x62, 0x00, 0x00, 0x00}, REG_SZ}));
  // Outside the basic plane a character takes a surrogate pair.
  EXPECT_EQ(string_to_registry_value("\xF0\x9F\x90\x9C").bytes,
            (std::vector<uint8_t>{0x3D, 0xD8, 0x1C, 0xDC, 0x00, 0x00}));
}

TEST(RegistryValue, StringTypesReadBackAsText) {
  // Splits each unit low byte first, so u"ab" gives 61 00 62 00. It adds no NUL, which is why the
  // cases below spell out their own terminators.
  const auto bytes = [](std::u16string_view units) {
    std::vector<uint8_t> out;
    for (char16_t u : units) {
      out.push_back(static_cast<uint8_t>(u & 0xFF));
      out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
  };
  // Five bytes hold two whole units and one stray byte; the reader has to drop the stray one and
  // still return "ab".
  std::vector<uint8_t> odd = bytes(u"ab"sv);
  odd.push_back(0x63);
  const struct {
    const char* what;
    RegistryValue value;
    std::string text;
  } cases[] = {
      {"string", {bytes(u"\"C:\\v.exe\"\0"sv), REG_SZ}, "\"C:\\v.exe\""},
      {"expandable, not expanded", {bytes(u"%APPDATA%\0"sv), REG_EXPAND_SZ}, "%APPDATA%"},
      {"multi-string", {bytes(u"\"q\"\0b\0\0"sv), REG_MULTI_SZ}, "\"q\"\nb"},
      {"several trailing NULs", {bytes(u"x\0\0\0"sv), REG_SZ}, "x"},
      {"odd last byte", {odd, REG_SZ}, "ab"},
      {"unpaired surrogate", {bytes(u"a\xD800z"sv), REG_SZ}, "a\xEF\xBF\xBDz"},
      {"surrogate pair", {bytes(u"\xD83D\xDC1C"sv), REG_SZ}, "\xF0\x9F\x90\x9C"},
      {"empty", {{}, REG_SZ}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto text = registry_value_to_string(c.value);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
  }
}

TEST(RegistryValue, OtherTypesHoldNoText) {
  for (const uint32_t type : {0u, 3u, 4u, 11u, 12u}) {
    SCOPED_TRACE(type);
    const auto text = registry_value_to_string({{0x01, 0x00, 0x00, 0x00}, type});
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), 222);
  }
}

}  // namespace
}  // namespace velmora::platform
