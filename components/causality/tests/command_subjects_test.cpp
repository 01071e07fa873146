/*
 * Checks which subject `command_subjects` reports for a world command and which further subjects
 * it lists as related. Both tests walk a table of commands, call the function with the same
 * colony, and compare the result with the expected subject and an ordered list. The first table
 * covers the command kinds and the edge cases of small rectangles; the second covers rectangles
 * large enough to reach the limit on related tiles, with expected lists built by a local helper.
 */
#include "command_subjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "causality_test_support.h"

namespace velmora::causality {
namespace {

using records::SubjectKind;
using records::SubjectRef;
using records::TilePosition;
using records::TileRect;
using records::WorldCommand;
using test::tile_subject;

constexpr uint32_t COLONY = 3;
const SubjectRef COLONY_SUBJECT{SubjectKind::Colony, COLONY};
const SubjectRef ANT_SUBJECT{SubjectKind::Ant, (uint64_t{2} << 32) + 5};
const SubjectRef PREDATOR_SUBJECT{SubjectKind::Predator, 0xFFFFFFFFull};

// Commands about an entity or a tile list the colony last among the related subjects. Where the
// colony is itself the subject, the related list is empty, so it is not named twice.
TEST(CommandSubjects, EachKindNamesItsSubjectAndRelated) {
  const TilePosition at{10, 12};
  // Two cases spell out the tile id as a number, so they don't depend on `tile_subject`: tile (10,
  // 12) is 12 * 65536 + 10 = 786442, and (65535, 65535) gives 4294967295. A rectangle whose second
  // corner lies below its first on either axis still names its first corner, with no further
  // tiles.
  const struct {
    const char* what;
    WorldCommand command;
    SubjectRef subject;
    // Compared as a vector, so order counts: tiles row by row, then the colony.
    std::vector<SubjectRef> related;
  } cases[] = {
      {"inspect", {WorldCommand::Inspect{ANT_SUBJECT}}, ANT_SUBJECT, {COLONY_SUBJECT}},
      {"follow", {WorldCommand::Follow{PREDATOR_SUBJECT}}, PREDATOR_SUBJECT, {COLONY_SUBJECT}},
      {"relocate ant",
       {WorldCommand::RelocateAnt{ANT_SUBJECT, at}},
       ANT_SUBJECT,
       {{SubjectKind::Tile, 786442}, COLONY_SUBJECT}},
      {"relocate entity",
       {WorldCommand::RelocateEntity{PREDATOR_SUBJECT, at}},
       PREDATOR_SUBJECT,
       {tile_subject(10, 12), COLONY_SUBJECT}},
      {"time rate", {WorldCommand::SetTimeRate{}}, COLONY_SUBJECT, {}},
      {"weather", {WorldCommand::SetWeather{}}, COLONY_SUBJECT, {}},
      {"overlay", {WorldCommand::SetOverlay{}}, COLONY_SUBJECT, {}},
      {"place food", {WorldCommand::PlaceFood{at, true}}, tile_subject(10, 12), {COLONY_SUBJECT}},
      {"set tile",
       {WorldCommand::SetTile{{65535, 65535}, {}}},
       {SubjectKind::Tile, 4294967295},
       {COLONY_SUBJECT}},
      {"introduce predator",
       {WorldCommand::IntroducePredator{{0, 40000}, {}}},
       tile_subject(0, 40000),
       {COLONY_SUBJECT}},
      {"introduce disease",
       {WorldCommand::IntroduceDisease{ANT_SUBJECT}},
       ANT_SUBJECT,
       {COLONY_SUBJECT}},
      {"introduce hazard",
       {WorldCommand::IntroduceHazard{at, 50}},
       tile_subject(10, 12),
       {COLONY_SUBJECT}},
      {"buy upgrade", {WorldCommand::BuyUpgrade{2}}, COLONY_SUBJECT, {}},
      {"place upgrade",
       {WorldCommand::PlaceUpgrade{2, at}},
       tile_subject(10, 12),
       {COLONY_SUBJECT}},
      {"replay prologue", {WorldCommand::ReplayScenario{{1, 2, 3}}}, COLONY_SUBJECT, {}},
      {"observe weather", {WorldCommand::ObserveWeather{}}, COLONY_SUBJECT, {}},
      {"one-tile rectangle",
       {WorldCommand::MarkDig{{4, 5, 4, 5}}},
       tile_subject(4, 5),
       {COLONY_SUBJECT}},
      {"two rows",
       {WorldCommand::SetTileRect{{7, 1, 8, 2}, {}}},
       tile_subject(7, 1),
       {tile_subject(8, 1), tile_subject(7, 2), tile_subject(8, 2), COLONY_SUBJECT}},
      {"x1 below x0", {WorldCommand::ClearDig{{9, 2, 8, 4}}}, tile_subject(9, 2), {COLONY_SUBJECT}},
      {"y1 below y0", {WorldCommand::MarkDig{{2, 9, 4, 8}}}, tile_subject(2, 9), {COLONY_SUBJECT}},
      {"last column and row",
       {WorldCommand::MarkDig{{65534, 65534, 65535, 65535}}},
       tile_subject(65534, 65534),
       {tile_subject(65535, 65534), tile_subject(65534, 65535), tile_subject(65535, 65535),
        COLONY_SUBJECT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandSubjects s = command_subjects(c.command, COLONY);
    EXPECT_EQ(s.subject, c.subject);
    EXPECT_EQ(s.related, c.related);
  }
}

// Related tiles of a rectangle in row order after the first corner, at most 4,095 of them.
std::vector<SubjectRef> rect_tiles(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  std::vector<SubjectRef> out;
  // The counters are 32 bits wide so that a bound of 65535 can be passed and the loop ends; a
  // 16-bit counter would wrap to 0.
  for (uint32_t y = y0; y <= y1; ++y) {
    for (uint32_t x = x0; x <= x1; ++x) {
      // A full list stops growing but the loops run on, so callers pass a trimmed rectangle for
      // huge areas.
      if ((x != x0 || y != y0) && out.size() < 4095) out.push_back(tile_subject(x, y));
    }
  }
  // Added after the limit is applied, so a full list has 4,096 entries.
  out.push_back(COLONY_SUBJECT);
  return out;
}

// 64 by 64 is 4,096 tiles, exactly 4,095 beyond the corner; 65 by 65 leaves 4,224, of which 129
// are dropped. In the last row, counting from x = 60000 ends at 64095.
TEST(CommandSubjects, RectanglesNameAtMost4095FurtherTiles) {
  const struct {
    const char* what;
    TileRect rect;
    std::vector<SubjectRef> related;
  } cases[] = {
      {"64 by 64: every tile but the corner", {100, 200, 163, 263}, rect_tiles(100, 200, 163, 263)},
      {"65 by 65: the first 4,095 in row order", {0, 0, 64, 64}, rect_tiles(0, 0, 64, 64)},
      {"the whole plane: the rest of the first row",
       {0, 0, 65535, 65535},
       rect_tiles(0, 0, 4095, 0)},
      {"a wide last row", {60000, 65535, 65535, 65535}, rect_tiles(60000, 65535, 64095, 65535)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandSubjects s = command_subjects({WorldCommand::ClearDig{c.rect}}, COLONY);
    EXPECT_EQ(s.subject, tile_subject(c.rect.x0, c.rect.y0));
    EXPECT_EQ(s.related.size(), c.related.size());
    EXPECT_EQ(s.related, c.related);
  }
}

}  // namespace
}  // namespace velmora::causality
