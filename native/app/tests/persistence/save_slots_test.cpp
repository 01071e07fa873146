/*
 * Checks how a typed save name becomes a file path, how a slot is read back under a size limit,
 * and how a leftover temporary file is cleaned up. Name validation comes first: building a path
 * and reading a slot both refuse a bad name with the same text, and a good name reaches the disk
 * only in its trimmed form. The file tests work on real files in a temporary folder, so the
 * results include what the file system itself reports.
 */
#include "save_slots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/allocation_counter.h"
#include "temp_folder.h"

namespace velmora::app {
namespace {

using platform::TempFolder;

constexpr std::string_view SAVE_NAME_RULES_TEXT =
    "save name must be 1..64 printable characters without path separators";

// Length and the dot names are judged after trimming: 64 letters between blanks pass, while ". "
// becomes "." and is refused.
TEST(SaveName, Rules) {
  const struct {
    std::string name;
    std::optional<std::string> key;  // none: refused with the name text
  } cases[] = {
      {std::string(64, 'a'), std::string(64, 'a')},
      {"  " + std::string(64, 'a') + "\t", std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {"", std::nullopt},
      {" \t\u3000", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {". ", std::nullopt},
      {"...", "..."},
      {"a.b", "a.b"},
      {"my first colony", "my first colony"},
      {"  colony  ", "colony"},
      {"/x", std::nullopt},
      {"../x", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"C:x", std::nullopt},
      {"a\tb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\u0085b", std::nullopt},  // a C1 control: two bytes, one code point
      {"\u0085a\u0085", "a"},      // but white space at the ends
      {"a\u009fb", std::nullopt},
      {"a\x7f"
       "b",
       std::nullopt},
      {"fourmi\u00e9", "fourmi\u00e9"},
      {"\xff\xfe", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = validate_save_name(c.name);
    if (c.key) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.key);
      // The path is built from the trimmed key, not the name as given: "  colony  " lands in
      // /saves/colony.velmora-save.
      EXPECT_EQ(*save_slot_path("/saves", c.name),
                std::filesystem::path("/saves") / (*c.key + ".velmora-save"));
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), SAVE_NAME_RULES_TEXT);
      EXPECT_EQ(save_slot_path("/saves", c.name).error(), SAVE_NAME_RULES_TEXT);
    }
  }
}

// The caller's message comes back unchanged when the file is removed or was already absent; a
// removal that fails is appended after "; ".
TEST(RemoveTemporarySave, ReportsOnlyARealFailure) {
  TempFolder folder;
  const auto temp = folder / ".x.velmora-save.tmp-1";
  platform::write_file(temp, "partial");
  EXPECT_EQ(remove_temporary_save("m", temp), "m");
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(remove_temporary_save("m", temp), "m");  // already gone
  // A directory can take this path only because the first call removed the file; it makes the
  // removal fail with error 21, EISDIR on Linux.
  std::filesystem::create_directory(temp);
  EXPECT_EQ(remove_temporary_save("m", temp),
            "m; remove incomplete temporary save: Is a directory (os error 21)");
}

TEST(ReadSaveSlot, SizeLimitAndMissingFile) {
  TempFolder folder;
  platform::write_file(folder / "x.velmora-save", std::string(100, 'v'));
  // The limit is inclusive: 100 bytes pass at 100 and are refused at 99.
  EXPECT_EQ(read_save_slot(folder.path(), "x", 100)->size(), 100u);
  EXPECT_EQ(read_save_slot(folder.path(), "x", 99).error().message,
            "durable save exceeds the 64 MiB slot limit");
  const auto missing = read_save_slot(folder.path(), "y", SLOT_BYTES_MAX);
  ASSERT_FALSE(missing);
  // An absent slot is told by the flag with an empty message, whereas a refused name leaves the
  // flag false and carries the rules text.
  EXPECT_TRUE(missing.error().not_found);
  EXPECT_EQ(missing.error().message, "");
  EXPECT_FALSE(read_save_slot(folder.path(), "a/b", SLOT_BYTES_MAX).error().not_found);
  EXPECT_EQ(read_save_slot(folder.path(), "a/b", SLOT_BYTES_MAX).error().message,
            SAVE_NAME_RULES_TEXT);
}

// A slot that claims more than the limit is turned away on its size alone: nothing is read or
// allocated for it. The file is sparse, so it takes no room on the disk.
TEST(ReadSaveSlot, AnOversizedSlotIsRefusedBeforeItIsRead) {
  TempFolder folder;
  const auto path = folder / "big.velmora-save";
  platform::write_file(path, "");
  std::filesystem::resize_file(path, SLOT_BYTES_MAX + 1);
  // Counting starts after the file is set up, so the setup's own allocations stay out of the
  // total.
  velmora::test::AllocationCounter counter;
  EXPECT_EQ(read_save_slot(folder.path(), "big", SLOT_BYTES_MAX).error().message,
            "durable save exceeds the 64 MiB slot limit");
  // 1 MiB leaves room for paths and the error text, but not for a buffer the size of the slot.
  EXPECT_LT(counter.bytes(), size_t{1} << 20);
}

}  // namespace
}  // namespace velmora::app
