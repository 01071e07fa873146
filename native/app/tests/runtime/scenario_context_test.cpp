/*
 * Checks the bytes that a world setup encodes to as a scenario prologue, the command that carries
 * them, and what the decoder accepts. One small setup serves as the base: its exact encoding is
 * pinned first, then the tests vary its fields for the round trip or patch single bytes for the
 * refusals.
 */
#include "scenario_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::app {
namespace {

using Bytes = std::vector<uint8_t>;

// The numbers are small enough to take one byte each, which gives a 13-byte prologue.
// RefusesWhatNoSetupHolds patches bytes by position and relies on that layout.
sim::WorldSetup small_setup() {
  sim::WorldSetup s;
  s.world_seed = 1;
  s.start_tick = 0;
  s.primary = sim::ColonySetup{1, 1, 2, 3, 4, sim::FoundingMode::Established};
  s.map_size = sim::MapSize::Standard;
  s.mode = sim::WorldMode::Sandbox;
  return s;
}

TEST(ScenarioPrologue, NoRivalsAndNoLandscapeAreOneZeroByteEach) {
  EXPECT_EQ(encode_scenario_prologue(small_setup()),
            (Bytes{0x01, 0x00,                          // seed, start tick
                   0x01, 0x00, 0x02, 0x03, 0x04, 0x01,  // primary colony
                   0x00,                                // no rivals
                   0x00,                                // real brood pacing
                   0x00,                                // no landscape
                   0x02, 0x01}));                       // Standard, Sandbox
}

TEST(ScenarioPrologue, CommandHeadsTheLog) {
  sim::WorldSetup s = small_setup();
  // A start tick other than 0 shows that the command's issue tick follows the setup, while its
  // sequence stays 0.
  s.start_tick = 900;
  const records::QueuedWorldCommand q = scenario_prologue_command(s);
  EXPECT_EQ(q.sequence, 0u);
  EXPECT_EQ(q.issued_at_tick, 900u);
  EXPECT_EQ(q.origin, records::ORIGIN_SCENARIO_PROLOGUE);
  // get returns null when the command holds another form, so this must stop the test before the
  // payload is read below.
  ASSERT_NE(q.command.get<records::WorldCommand::ReplayScenario>(), nullptr);
  EXPECT_EQ(q.command.get<records::WorldCommand::ReplayScenario>()->payload,
            encode_scenario_prologue(s));
}

TEST(ScenarioPrologue, RoundTripWithRivalsAndLandscape) {
  sim::WorldSetup s = small_setup();
  // The extremes matter because integers vary in length: a seed of 1 takes a single byte, while
  // this one needs more and shifts every field behind it.
  s.world_seed = UINT64_MAX;
  s.start_tick = 123'456'789;
  s.rivals = {sim::ColonySetup{2, 1, 77, 300, 40, sim::FoundingMode::Claustral},
              sim::ColonySetup{UINT32_MAX, 1, 0, 65'535, 0, sim::FoundingMode::Established}};
  s.brood_pacing = sim::BroodPacing::Quickened;
  s.landscape = sim::Landscape::Wetland;
  s.map_size = sim::MapSize::Small;
  s.mode = sim::WorldMode::Real;
  const auto back = decode_scenario_prologue(encode_scenario_prologue(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(ScenarioPrologue, RefusesWhatNoSetupHolds) {
  const Bytes good = encode_scenario_prologue(small_setup());
  // Changes one byte of the valid encoding. Positions are 0 seed, 1 start tick, 2 to 7 primary
  // colony, 8 rival count, 9 pacing, 10 landscape tag, 11 map size and 12 mode.
  const auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // Input that runs out gives UnexpectedEnd, a bad landscape tag gives BadPresenceTag, and the
  // other cases give DecodeRejected. Five rivals is such a case although too few bytes follow for
  // five colonies. A leftover byte is refused as well, so a prologue must be used up exactly.
  const struct {
    const char* name;
    Bytes bytes;
    sim::EncodingError error;
  } cases[] = {
      {"empty", {}, sim::EncodingError::UnexpectedEnd},
      {"cut short", Bytes(good.begin(), good.end() - 1), sim::EncodingError::UnexpectedEnd},
      {"trailing byte",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }(),
       sim::EncodingError::DecodeRejected},
      {"another species", with(3, 1), sim::EncodingError::DecodeRejected},
      {"founding byte 2", with(7, 2), sim::EncodingError::DecodeRejected},
      {"five rivals", with(8, 5), sim::EncodingError::DecodeRejected},
      {"pacing byte 2", with(9, 2), sim::EncodingError::DecodeRejected},
      {"presence tag 2", with(10, 2), sim::EncodingError::BadPresenceTag},
      {"map size 3", with(11, 3), sim::EncodingError::DecodeRejected},
      {"mode 2", with(12, 2), sim::EncodingError::DecodeRejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = decode_scenario_prologue(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace velmora::app
