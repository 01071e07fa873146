/*
 * Parses terminal lines and converts the results to world commands, comparing either the whole
 * command or the reason for refusal. Parsing and conversion are separate steps: each line here
 * must parse, even those that conversion then turns down. The last test pins the catalogue key of
 * each refusal used here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_parser.h"
#include "conversion_refusal.h"
#include "test_printers.h"

namespace velmora::command {
namespace {

using records::SubjectKind;
using records::SubjectRef;
using records::WorldCommand;
using W = WorldCommand;

// The brackets make blanks at either end of the line visible in a failure message.
std::string describe_line(const std::string& line) { return "line [" + line + "]"; }

// Ids are packed into one number. Ant 2:5 is generation 2, index 5, so 2 * 4294967296 + 5 =
// 8589934597; tile 10,12 is 10 + 12 * 65536 = 786442. W-10 gives 16, its digits being read as
// hexadecimal. A queen is addressed as an ant, and food as an item.
TEST(WorldConversion, WorldCommandsOfParsedLines) {
  const struct {
    std::string line;
    // The alternative named in the braces also fixes the expected kind, since the kind is the
    // variant's index.
    WorldCommand expected;
  } cases[] = {
      // Rectangles are ordered; clearing covers the largest possible world.
      {"mark excavate rect 20,10 5,3", {W::MarkDig{{5, 3, 20, 10}}}},
      {"mark excavate rect 5,10 20,3", {W::MarkDig{{5, 3, 20, 10}}}},
      {"mark clear", {W::ClearDig{{0, 0, 65535, 65535}}}},
      {"tile stone rect 9,9 1,2", {W::SetTileRect{{1, 2, 9, 9}, sim::TileMaterial::Stone}}},
      {"tile water 3,4", {W::SetTile{{3, 4}, sim::TileMaterial::Water}}},
      {"food 10,12 insect", {W::PlaceFood{{10, 12}, true}}},
      {"food 10,12", {W::PlaceFood{{10, 12}, false}}},
      // Half speed has its own code; whole rates are their own code.
      {"time 0.5x", {W::SetTimeRate{255}}},
      {"time 0x", {W::SetTimeRate{0}}},
      {"time -0x", {W::SetTimeRate{0}}},
      {"time 1x", {W::SetTimeRate{1}}},
      {"time 64x", {W::SetTimeRate{64}}},
      // Natural weather is no override (the byte 255); the rest shift down by one.
      {"weather natural", {W::SetWeather{std::nullopt}}},
      {"weather clear", {W::SetWeather{sim::Weather::Clear}}},
      {"weather cold-snap", {W::SetWeather{sim::Weather::ColdSnap}}},
      {"overlay none", {W::SetOverlay{records::OverlayField::None}}},
      {"overlay moisture", {W::SetOverlay{records::OverlayField::Moisture}}},
      {"overlay depth", {W::SetOverlay{records::OverlayField::TopologyDepth}}},
      {"relocate queen 0:1 10,12", {W::RelocateAnt{{SubjectKind::Ant, 1}, {10, 12}}}},
      {"relocate ant 2:5 1,1", {W::RelocateAnt{{SubjectKind::Ant, 8589934597u}, {1, 1}}}},
      {"relocate brood 17 10,12", {W::RelocateEntity{{SubjectKind::Brood, 17}, {10, 12}}}},
      {"relocate food 3 1,1", {W::RelocateEntity{{SubjectKind::Item, 3}, {1, 1}}}},
      {"relocate predator 4 1,1", {W::RelocateEntity{{SubjectKind::Predator, 4}, {1, 1}}}},
      {"introduce disease ant W-10", {W::IntroduceDisease{{SubjectKind::Ant, 16}}}},
      {"introduce predator wolf-spider 7,8",
       {W::IntroducePredator{{7, 8}, sim::PredatorKind::WolfSpider}}},
      {"introduce hazard 5,6 50", {W::IntroduceHazard{{5, 6}, 50}}},
      {"upgrade buy time-lapse", {W::BuyUpgrade{4}}},
      {"upgrade place humidifier 42,76", {W::PlaceUpgrade{3, {42, 76}}}},
      {"inspect tile 10,12", {W::Inspect{{SubjectKind::Tile, 786442}}}},
      {"follow ant 0:1", {W::Follow{{SubjectKind::Ant, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe_line(c.line));
    auto command = parse_command(c.line);
    // A failed parse ends the test here, before the result is dereferenced, so later rows do not
    // run.
    ASSERT_TRUE(command.has_value()) << testing::PrintToString(command.error());
    auto world = command->to_world_command();
    ASSERT_TRUE(world.has_value()) << refusal_name(world.error());
    // Comparing the kinds first tells a wrong command from wrong values in the right one; the full
    // comparison below reports just true or false.
    EXPECT_EQ(world->kind(), c.expected.kind());
    EXPECT_TRUE(*world == c.expected);
  }
}

// The parser accepts these ids and rates, so conversion has to catch them. An ant id of 5 lacks
// the generation:index form, while brood takes a plain number but not -1. The rate code is one
// byte holding a whole rate or the half-speed code, which leaves none for 1.5 or 0.25.
TEST(WorldConversion, Refusals) {
  const struct {
    std::string line;
    ConversionRefusal refusal;
  } cases[] = {
      {"time 1.5x", ConversionRefusal::unsupported_time_rate},
      {"time 0.25x", ConversionRefusal::unsupported_time_rate},
      // Ids that do not read as an id of their kind.
      {"relocate ant 5 1,1", ConversionRefusal::invalid_stable_id},
      {"relocate brood -1 1,1", ConversionRefusal::invalid_stable_id},
      {"inspect ant 5", ConversionRefusal::invalid_stable_id},
      {"follow queen x", ConversionRefusal::invalid_stable_id},
      {"introduce disease ant 5", ConversionRefusal::invalid_stable_id},
      // Everything that is not addressed to the world.
      {"status", ConversionRefusal::unsupported_command},
      {"query ants", ConversionRefusal::unsupported_command},
      {"save \"a\"", ConversionRefusal::unsupported_command},
      {"setup show", ConversionRefusal::unsupported_command},
      {"colony list", ConversionRefusal::unsupported_command},
      {"advance 10", ConversionRefusal::unsupported_command},
      {"pin tile 1,1", ConversionRefusal::unsupported_command},
      {"watch oxygen", ConversionRefusal::unsupported_command},
      {"settings", ConversionRefusal::unsupported_command},
      {"help", ConversionRefusal::unsupported_command},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe_line(c.line));
    auto command = parse_command(c.line);
    // Without a successful parse the row would say nothing about conversion.
    ASSERT_TRUE(command.has_value()) << testing::PrintToString(command.error());
    auto world = command->to_world_command();
    // This must stop the test on an unexpected success, because the next line reads an error that
    // exists only after a refusal.
    ASSERT_FALSE(world.has_value());
    EXPECT_EQ(world.error(), c.refusal);
  }
}

// The keys are written out in full rather than built from the enumerator names, so a change to
// either the prefix or the ending fails here.
TEST(WorldConversion, RefusalCatalogueKeys) {
  EXPECT_EQ(catalogue_key(ConversionRefusal::unsupported_command),
            "terminal.transport_error.unsupported_command");
  EXPECT_EQ(catalogue_key(ConversionRefusal::invalid_stable_id),
            "terminal.transport_error.invalid_stable_id");
  EXPECT_EQ(catalogue_key(ConversionRefusal::unsupported_time_rate),
            "terminal.transport_error.unsupported_time_rate");
}

}  // namespace
}  // namespace velmora::command
