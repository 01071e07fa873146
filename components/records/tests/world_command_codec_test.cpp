#include "world_command_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/compact_test_util.h"

namespace velmora::records {
namespace {

using Bytes = std::vector<uint8_t>;

using velmora::test::hex;
using velmora::test::round_trip;
using velmora::test::RoundTrip;

RoundTrip command(WorldCommand c) { return round_trip(c); }

// Every kind of command with every field away from its default, so that a field left out of
// either direction shows as a changed value or a changed second write; the bytes are the kind
// and then the fields in their saved order.
TEST(WorldCommandCodec, EveryKindKeepsItsBytesThroughARoundTrip) {
  using W = WorldCommand;
  const SubjectRef brood{SubjectKind::Brood, 300};
  QueuedWorldCommand queued;
  queued.command.form = W::Follow{SubjectRef{SubjectKind::Predator, 9}};
  queued.sequence = 5'000'000'000;
  queued.issued_at_tick = 70'000;
  queued.origin = 5;
  const struct {
    const char* name;
    RoundTrip trip;
    Bytes expected;
  } cases[] = {
      {"inspect", command({W::Inspect{brood}}), hex("00 01 AC 02")},
      {"follow", command({W::Follow{SubjectRef{SubjectKind::Predator, 9}}}), hex("01 05 09")},
      {"relocate ant",
       command({W::RelocateAnt{SubjectRef{SubjectKind::Colony, 70'000}, TilePosition{10, 300}}}),
       hex("02 04 F0 A2 04 0A AC 02")},
      {"relocate entity",
       command({W::RelocateEntity{SubjectRef{SubjectKind::Item, 0x2000'0004}, {300, 41}}}),
       hex("03 02 84 80 80 80 02 AC 02 29")},
      {"set time rate", command({W::SetTimeRate{HALF_SPEED_RATE_CODE}}), hex("04 FF")},
      {"set weather", command({W::SetWeather{sim::Weather::ColdSnap}}), hex("05 01 05")},
      {"set natural weather", command({W::SetWeather{std::nullopt}}), hex("05 00")},
      {"set overlay", command({W::SetOverlay{OverlayField::Trails}}), hex("06 0A")},
      {"place food", command({W::PlaceFood{{5, 6}, true}}), hex("07 05 06 01")},
      {"mark dig", command({W::MarkDig{TileRect{1, 2, 3, 4}}}), hex("08 01 02 03 04")},
      {"clear dig", command({W::ClearDig{TileRect{5, 6, 65'535, 300}}}),
       hex("09 05 06 FF FF 03 AC 02")},
      {"set tile", command({W::SetTile{{7, 8}, sim::TileMaterial::Water}}), hex("0A 07 08 09")},
      {"set tile rect",
       command({W::SetTileRect{TileRect{9, 10, 11, 12}, sim::TileMaterial::Chamber}}),
       hex("0B 09 0A 0B 0C 08")},
      {"introduce predator",
       command({W::IntroducePredator{{13, 5}, sim::PredatorKind::GreenWoodpecker}}),
       hex("0C 0D 05 02")},
      {"introduce disease", command({W::IntroduceDisease{SubjectRef{SubjectKind::Tile, 0x1'0005}}}),
       hex("0D 03 85 80 04")},
      {"introduce hazard", command({W::IntroduceHazard{{14, 15}, 100}}), hex("0E 0E 0F 64")},
      {"buy upgrade", command({W::BuyUpgrade{6}}), hex("0F 06")},
      {"place upgrade", command({W::PlaceUpgrade{2, {16, 30}}}), hex("10 02 10 1E")},
      {"replay scenario", command({W::ReplayScenario{{1, 2, 3}}}), hex("11 03 01 02 03")},
      {"observe weather", command({W::ObserveWeather{sim::Weather::Rain, -123}}),
       hex("12 02 F5 01")},
      // Sequence, tick and origin in front of the command.
      {"queued command", round_trip(queued), hex("80 E4 97 D0 12 F0 A2 04 05 01 05 09")},
  };
  std::set<uint8_t> kinds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trip.written, c.expected);
    EXPECT_FALSE(c.trip.failed);
    EXPECT_EQ(c.trip.left, 0u);
    EXPECT_TRUE(c.trip.same_value);
    EXPECT_EQ(c.trip.rewritten, c.trip.written);
    kinds.insert(c.expected[0]);
  }
  // Every kind has a row; the queued command adds its first byte.
  EXPECT_EQ(kinds.size(), WORLD_COMMAND_KINDS + 1u);
}

// The setup heading a replay log is bounded: the longest reads back, and a longer one is refused
// at its length, before any of its bytes (none follow it here).
TEST(WorldCommandCodec, RefusesAScenarioPayloadPastItsBoundAtItsLength) {
  const RoundTrip longest =
      command({WorldCommand::ReplayScenario{Bytes(SCENARIO_PAYLOAD_MAX, 0x5A)}});
  EXPECT_FALSE(longest.failed);
  EXPECT_TRUE(longest.same_value);
  const Bytes past = hex("11 81 80 04");  // kind 17, length 65,537
  const auto read = sim::from_compact_bytes<WorldCommand>(past);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), sim::EncodingError::DecodeRejected);
}

}  // namespace
}  // namespace velmora::records
