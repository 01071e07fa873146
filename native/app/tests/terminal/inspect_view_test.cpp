/*
 * Builds frames by hand, runs parsed inspect lines through inspect_view and compares the one-line
 * cards that come back. Each target kind has its own id syntax, and the tests keep a malformed id
 * apart from a well-formed id that the frame does not contain. The cards also fix number formats:
 * rounding, percentages, digit grouping and ages counted back from the frame's tick. Frames with a
 * list that is too short are expected to stop the process instead of giving an answer.
 */
#include "inspect_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame_fixture.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::AntView;
using records::FrameSnapshot;
using records::ReplySeverity;
using records::TerminalReply;
using testing_support::ant_at;
using testing_support::builtin;
using testing_support::FrameFixture;
using testing_support::parsed;
using testing_support::tr;

// The line passes through the real parser first, so it has to be a valid inspect command even
// where the id inside it is meant to be refused by the view.
TerminalReply inspect(const FrameSnapshot& frame, std::string_view line) {
  return inspect_view(parsed<command::InspectCommand>(line), frame, builtin());
}

std::string body(const FrameSnapshot& frame, std::string_view line) {
  return inspect(frame, line).body;
}

// Fields left out keep their defaults, so a test sets lineage, boldness or colonies only where the
// card should show them.
records::ItemRow item(uint32_t id, sim::ItemKind kind, uint16_t x, uint16_t y) {
  records::ItemRow row;
  row.id = id;
  row.kind = kind;
  row.tile = {x, y};
  return row;
}

// Three of these lines cannot be answered with a card: the tile is off the map, ant 7 lacks a
// generation and brood 5 is absent. They still count as informational replies.
TEST(InspectView, RepliesAreInformationalWithTheCanonicalText) {
  const FrameSnapshot frame = FrameFixture(277, 156).build();
  for (const char* line :
       {"inspect tile 10,12", "inspect tile 300,12", "inspect ant 7", "inspect brood 5"}) {
    SCOPED_TRACE(line);
    const TerminalReply reply = inspect(frame, line);
    EXPECT_EQ(reply.title, "Inspector");
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
    EXPECT_EQ(reply.canonical, line);
  }
}

TEST(InspectView, TileCardInsideTheMapOnly) {
  FrameSnapshot frame = FrameFixture(277, 156).tile(10, 12, sim::TileMaterial::Chamber).build();
  // Layers in a built frame are read-only, so a full replacement is made with one cell set. The
  // index is 12 * 277 + 10 = 3334, the same cell that holds the chamber tile.
  std::vector<float> temperature(size_t{277} * 156, 0.0f);
  temperature[size_t{12} * 277 + 10] = 21.456f;
  frame.temperature = testing_support::shared(std::move(temperature));
  std::vector<float> moisture(size_t{277} * 156, 0.0f);
  // -0.125 is exact in binary and lies halfway between two results; the expected -0.12 shows that
  // such a tie goes to the even digit.
  moisture[size_t{12} * 277 + 10] = -0.125f;
  frame.moisture = testing_support::shared(std::move(moisture));

  EXPECT_EQ(body(frame, "inspect tile 10,12"),
            "tile 10,12 material=" + tr("tile.material.chamber") +
                " moisture=-0.12 temperature=21.46 deg C oxygen=0.00 co2=0.00 soil=0.00 "
                "organic=0.00 microbial=0.00");
  // Coordinates start at zero, so 276,155 is the last tile of a 277 by 156 map and 277 or 156 is
  // already outside. 65535 is the largest value a uint16_t coordinate can hold.
  const struct {
    const char* line;
    bool inside;
  } cases[] = {{"inspect tile 0,0", true},     {"inspect tile 276,155", true},
               {"inspect tile 277,0", false},  {"inspect tile 0,156", false},
               {"inspect tile 300,12", false}, {"inspect tile 65535,65535", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = body(frame, c.line);
    if (c.inside) {
      EXPECT_TRUE(text.starts_with("tile ")) << text;
    } else {
      EXPECT_EQ(text, "tile is outside the world");
    }
  }
}

TEST(InspectView, TheWholeAntCard) {
  // The position gives both coordinate forms on the card: 83.25 prints as 83.2 by the tie-to-even
  // rule, and with eight-pixel tiles 83.25 / 8 and 40 / 8 truncate to tile 10,5.
  AntView ant = ant_at(2, 9, 83.25f, 40.0f);
  ant.colony_id = 3;
  ant.ant_class = records::AntClass::Forager;
  ant.role = sim::AntRole::Forager;
  ant.activity = sim::Activity::SurfaceSearch;
  ant.health = 0.165f;  // 16.5000006...: shown as 17, on the exact value
  ant.immune_reserve = 0.5f;
  ant.bioburden = 0.0f;
  ant.energy = 1.0f;
  // 99.5 percent is shown as 100%, so a full percentage on the card does not prove a full reserve.
  ant.hydration = 0.995f;
  ant.crop = 12;
  ant.starving_ticks = 1500;
  ant.rest_ticks_left = 7;
  ant.boldness = -0.125f;
  ant.lineage_id = 4;
  ant.age_ticks = 123456;
  ant.lifespan_ticks = 2000000;
  ant.food_hint_ticks = 10;
  ant.dig_target = sim::TilePos{11, 22};
  ant.carrying_corpse = true;
  // Each pair is an event code and its tick, read against frame tick 1500. Tick 1000 gives 500
  // ticks ago and 400 gives 1,100; tick 0 marks an empty slot and is left out. Code 7 has no name
  // and falls back to "event", and its tick of 2000 lies ahead of the frame, so the age stops at 0
  // instead of wrapping.
  ant.recent_events = {{{3, 1000}, {0, 400}, {1, 0}, {7, 2000}}};
  const FrameSnapshot frame = FrameFixture(64, 32).ant(ant).tick(1500).build();

  // Fields the test leaves at their defaults, such as dehydrated and water-memory, still appear
  // with zero, so the card keeps a fixed shape.
  EXPECT_EQ(body(frame, "inspect ant 2:9"),
            "ant 2:9 colony=3 species=Black garden ant class=Forager biological-caste=Worker "
            "role=Forager activity=Searching the surface health=17% immune=50% bioburden=0% "
            "energy=100% hydration=100% crop=12 starving=1,500 dehydrated=0 rest=7 "
            "boldness=-0.12 lineage=4 age=123,456/2,000,000 position_px=(x=83.2; y=40.0) "
            "tile=(10,5) brood=no corpse=yes food-memory=10 ticks water-memory=0 ticks "
            "dig-target=11,22 recent=[" +
                tr("terminal.inspect.event.reassigned") + " / 500 ticks ago; " +
                tr("terminal.inspect.event.exposure") +
                " / 1,100 ticks ago; event / 0 ticks ago] trace=why ant 2:9; watch ant 2:9; "
                "follow ant 2:9");
}

TEST(InspectView, AntsByStableIdWhateverTheirCaste) {
  // Both ants share index 4 and differ only in generation, so a lookup that ignored the generation
  // would return the wrong one.
  AntView queen = ant_at(1, 4);
  queen.is_queen = true;
  const FrameSnapshot frame = FrameFixture(64, 32).ant(ant_at(0, 4)).ant(queen).build();
  // The short form W-4 means generation 0, index 4. 4294967296 is 2^32, one too many for a 32-bit
  // index, so it is an invalid id; 2:4 is well formed and merely absent.
  const struct {
    const char* line;
    const char* start;
  } cases[] = {
      {"inspect queen 1:4", "ant 1:4 colony=1"},
      {"inspect ant 1:4", "ant 1:4 colony=1"},
      {"inspect ant +1:+4", "ant 1:4 colony=1"},
      {"inspect queen 0:4", "ant 0:4 colony=1"},  // a worker, asked for as a queen
      {"inspect ant W-4", "ant 0:4 colony=1"},
      {"inspect ant 7", "invalid stable ant id"},
      {"inspect ant 1:4294967296", "invalid stable ant id"},
      {"inspect ant 2:4", "ant is not present in this immutable snapshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(body(frame, c.line).starts_with(c.start)) << body(frame, c.line);
  }
  // The caste comes from the ant's own queen flag, not from the word used in the command.
  EXPECT_NE(body(frame, "inspect queen 1:4").find("biological-caste=Queen "), std::string::npos);
  EXPECT_NE(body(frame, "inspect queen 0:4").find("biological-caste=Worker "), std::string::npos);
}

TEST(InspectView, RecentEventsAbsentOrNewestFirst) {
  AntView quiet = ant_at(0, 1);
  AntView busy = ant_at(0, 2);
  // The empty slots sit between and after the used ones, so the view has to skip them and not stop
  // at the first. At tick 100 the events are 10 and 60 ticks old, listed in their stored order.
  busy.recent_events = {{{2, 90}, {0, 0}, {1, 40}, {0, 0}}};
  const FrameSnapshot frame = FrameFixture(64, 32).ant(quiet).ant(busy).tick(100).build();
  EXPECT_NE(body(frame, "inspect ant 0:1").find(" recent=[none recorded] "), std::string::npos);
  const std::string two = " recent=[" + tr("terminal.inspect.event.recovered") +
                          " / 10 ticks ago; " + tr("terminal.inspect.event.impaired") +
                          " / 60 ticks ago] ";
  EXPECT_NE(body(frame, "inspect ant 0:2").find(two), std::string::npos);
}

TEST(InspectView, AntTileFromPixels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The tile is the pixel position divided by the tile size, held within 0 to 65535 but not within
  // the map: 5000 / 8 = 625 on a map 64 wide. 524288 / 8 = 65536 is just past the limit and
  // becomes 65535. Negative and NaN positions give 0, and a tile size of 0 acts as 1, so 10 pixels
  // is tile 10.
  const struct {
    float px;
    uint8_t tile_size;
    const char* tile;
  } cases[] = {
      {5000.0f, 8, "tile=(625,0)"},     {7.99f, 8, "tile=(0,0)"},  {-0.5f, 8, "tile=(0,0)"},
      {-1.0e9f, 8, "tile=(0,0)"},       {nan, 8, "tile=(0,0)"},    {1.0e9f, 8, "tile=(65535,0)"},
      {524288.0f, 8, "tile=(65535,0)"}, {10.0f, 0, "tile=(10,0)"}, {INFINITY, 8, "tile=(65535,0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "px=" << c.px << " size=" << int{c.tile_size});
    FrameSnapshot frame = FrameFixture(64, 32).ant(ant_at(0, 1, c.px, 0.0f)).build();
    // The fixture has no setter for the tile size, so it is changed on the finished frame.
    frame.tile_size_px = c.tile_size;
    EXPECT_NE(body(frame, "inspect ant 0:1").find(c.tile), std::string::npos)
        << body(frame, "inspect ant 0:1");
  }
}

TEST(InspectView, BroodIdsAreUnsigned32BitDecimals) {
  records::BroodRow brood;
  brood.id = 12;
  brood.colony_id = 2;
  brood.tile = {30, 7};
  // 87.5 percent is shown as 88%.
  brood.condition = 0.875f;
  brood.care_debt_ticks = 12345;
  brood.stage = sim::BroodStage::Larva;
  brood.alate = true;
  const FrameSnapshot frame = FrameFixture(64, 32).brood(brood).build();
  const std::string card =
      "brood 12 colony=2 class=" + tr("terminal.inspect.brood.alate_larva") +
      " stage=Larva reproductive=yes condition=88% care-debt=12,345t position=30,7 "
      "trace=inspect brood 12";
  // Signs and leading zeros are normalised, and the card prints the plain 12. Id 13 is valid but
  // absent, while 4294967296 does not fit in 32 bits and is refused rather than wrapped to 0. A
  // lone plus has no digits, and brood ids have no generation part.
  const struct {
    const char* line;
    std::string body;
  } cases[] = {
      {"inspect brood 12", card},
      {"inspect brood +12", card},
      {"inspect brood 0012", card},
      {"inspect brood 13", "brood is not present in this immutable snapshot"},
      {"inspect brood -1", "invalid brood frame id"},
      {"inspect brood 4294967296", "invalid brood frame id"},
      {"inspect brood x", "invalid brood frame id"},
      {"inspect brood +", "invalid brood frame id"},
      {"inspect brood 1:2", "invalid brood frame id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(body(frame, c.line), c.body);
  }
}

TEST(InspectView, ItemsAreSearchedWhateverTheWord) {
  records::ItemRow alate = item(3, sim::ItemKind::AlateQueen, 5, 6);
  alate.lineage = 8;
  alate.boldness = 0.5f;
  alate.claimant_colony = 2;
  alate.origin_colony = 1;
  // Another store's row with the same number comes later and is never shown.
  const FrameSnapshot frame = FrameFixture(64, 32)
                                  .item(item(1, sim::ItemKind::FoodSeed, 1, 1))
                                  .item(alate)
                                  .item(item(3, sim::ItemKind::Corpse, 9, 9))
                                  .build();
  const std::string card =
      "item 3 class=alate queen position=5,6 lineage=8 boldness=0.50 claimant-colony=2 "
      "origin-colony=1 trace=inspect item 3";
  for (const char* line :
       {"inspect food 3", "inspect corpse 3", "inspect item 3", "inspect alate 3"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(body(frame, line), card);
  }
  // A plain resource gets a short card; the lineage, boldness and colony fields appear on the
  // alate's card only.
  EXPECT_EQ(body(frame, "inspect food 1"),
            "item 1 class=plant matter resource position=1,1 trace=inspect item 1");
  EXPECT_EQ(body(frame, "inspect item 4"), "item is not present in this immutable snapshot");
  EXPECT_EQ(body(frame, "inspect corpse 3x"), "invalid item frame id");
}

TEST(InspectView, PredatorCard) {
  records::PredatorRow spider;
  spider.id = 5;
  spider.tile = {100, 2};
  spider.hp = 1200;
  spider.age_ticks = 45000;
  spider.kind = sim::PredatorKind::WolfSpider;
  const FrameSnapshot frame = FrameFixture(128, 32).predator(spider).build();
  EXPECT_EQ(body(frame, "inspect predator 5"),
            "predator 5 kind=Wolf Spider position=100,2 hp=1,200 age=45,000 trace=inspect "
            "predator 5");
  EXPECT_EQ(body(frame, "inspect predator 6"),
            "predator is not present in this immutable snapshot");
  // The sign makes the id malformed, which is reported differently from the absent predator 6.
  EXPECT_EQ(body(frame, "inspect predator -5"), "invalid predator id");
}

TEST(InspectView, UnsupportedTargets) {
  // The parser refuses these lines already; a command built by other means still gets an answer.
  using command::Subject;
  using command::TargetKind;
  const FrameSnapshot frame = FrameFixture(64, 32).build();
  const struct {
    const char* name;
    Subject subject;
  } cases[] = {
      {"chamber 2", Subject{Subject::Entity{TargetKind::Chamber, "2"}}},
      {"entity 2", Subject{Subject::Entity{TargetKind::Entity, "2"}}},
      {"moisture", Subject{Subject::Word{"moisture"}}},
  };
  // The commands are assembled by hand because these subjects cannot be reached through the text
  // helper used elsewhere.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalReply reply = inspect_view(command::InspectCommand{c.subject}, frame, builtin());
    EXPECT_EQ(reply.body, "inspect supports tiles, stable ants, brood, predators, and frame items");
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  }
}

TEST(InspectViewDeathTest, AFrameWhoseLayersMissTilesStops) {
  FrameSnapshot frame = FrameFixture(64, 32).build();
  // Ten values cannot cover 64 * 32 = 2048 tiles. The inspected tile is the last one, index 31 *
  // 64 + 63 = 2047, well past the end of the short layer.
  frame.oxygen = testing_support::shared(std::vector<float>(10, 0.0f));
  // The statement runs in a child process, and the message it prints while stopping must match
  // this text.
  EXPECT_DEATH(body(frame, "inspect tile 63,31"), "frame layer does not cover the map");
}

}  // namespace
}  // namespace velmora::app
