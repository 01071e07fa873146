#include "command_subjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora::causality {
namespace {

using records::SubjectKind;
using records::SubjectRef;
using records::TilePosition;
using records::TileRect;
using records::WorldCommand;

constexpr uint32_t COLONY = 3;
const SubjectRef colony{SubjectKind::Colony, COLONY};
const SubjectRef ant{SubjectKind::Ant, (uint64_t{2} << 32) + 5};
const SubjectRef predator{SubjectKind::Predator, 0xFFFFFFFFull};

SubjectRef tile(uint64_t x, uint64_t y) { return {SubjectKind::Tile, x + 65536 * y}; }

TEST(CommandSubjects, EachKindNamesItsSubjectAndRelated) {
  const TilePosition at{10, 12};
  const struct {
    const char* what;
    WorldCommand command;
    SubjectRef subject;
    std::vector<SubjectRef> related;
  } cases[] = {
      {"inspect", {WorldCommand::Inspect{ant}}, ant, {colony}},
      {"follow", {WorldCommand::Follow{predator}}, predator, {colony}},
      {"relocate ant",
       {WorldCommand::RelocateAnt{ant, at}},
       ant,
       {{SubjectKind::Tile, 786442}, colony}},
      {"relocate entity",
       {WorldCommand::RelocateEntity{predator, at}},
       predator,
       {tile(10, 12), colony}},
      {"time rate", {WorldCommand::SetTimeRate{}}, colony, {}},
      {"weather", {WorldCommand::SetWeather{}}, colony, {}},
      {"overlay", {WorldCommand::SetOverlay{}}, colony, {}},
      {"place food", {WorldCommand::PlaceFood{at, true}}, tile(10, 12), {colony}},
      {"set tile",
       {WorldCommand::SetTile{{65535, 65535}, {}}},
       {SubjectKind::Tile, 4294967295},
       {colony}},
      {"introduce predator",
       {WorldCommand::IntroducePredator{{0, 40000}, {}}},
       tile(0, 40000),
       {colony}},
      {"introduce disease", {WorldCommand::IntroduceDisease{ant}}, ant, {colony}},
      {"introduce hazard", {WorldCommand::IntroduceHazard{at, 50}}, tile(10, 12), {colony}},
      {"buy upgrade", {WorldCommand::BuyUpgrade{2}}, colony, {}},
      {"place upgrade", {WorldCommand::PlaceUpgrade{2, at}}, tile(10, 12), {colony}},
      {"replay prologue", {WorldCommand::ReplayScenario{{1, 2, 3}}}, colony, {}},
      {"observe weather", {WorldCommand::ObserveWeather{}}, colony, {}},
      {"one-tile rectangle", {WorldCommand::MarkDig{{4, 5, 4, 5}}}, tile(4, 5), {colony}},
      {"two rows",
       {WorldCommand::SetTileRect{{7, 1, 8, 2}, {}}},
       tile(7, 1),
       {tile(8, 1), tile(7, 2), tile(8, 2), colony}},
      {"x1 below x0", {WorldCommand::ClearDig{{9, 2, 8, 4}}}, tile(9, 2), {colony}},
      {"y1 below y0", {WorldCommand::MarkDig{{2, 9, 4, 8}}}, tile(2, 9), {colony}},
      {"last column and row",
       {WorldCommand::MarkDig{{65534, 65534, 65535, 65535}}},
       tile(65534, 65534),
       {tile(65535, 65534), tile(65534, 65535), tile(65535, 65535), colony}},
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
  for (uint32_t y = y0; y <= y1; ++y) {
    for (uint32_t x = x0; x <= x1; ++x) {
      if ((x != x0 || y != y0) && out.size() < 4095) out.push_back(tile(x, y));
    }
  }
  out.push_back(colony);
  return out;
}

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
    EXPECT_EQ(s.subject, tile(c.rect.x0, c.rect.y0));
    EXPECT_EQ(s.related.size(), c.related.size());
    EXPECT_EQ(s.related, c.related);
  }
}

}  // namespace
}  // namespace velmora::causality
