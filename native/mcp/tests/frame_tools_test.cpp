/*
 * Tests the inspect_tile and snapshot tools, both through a full tools/call line and by calling
 * their payload functions directly. The helpers build a small frame, publish it in a snapshot
 * slot, and the tools answer from that slot, so a test fixes its frame first and then compares the
 * JSON text or ids. Many tests share one static server and must publish their own frame before
 * reading; those that need a real world build a server of their own. ant_tile links the two
 * halves, since ants hold pixel positions while brood and items hold tiles.
 */
#include "frame_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "colony_status.h"
#include "ecosystem/ecosystem.h"
#include "json_writer.h"
#include "reply_lists.h"
#include "server_fixture.h"
#include "snapshot/world_rules_check.h"

namespace velmora::mcp {
namespace {

// JSON has no number for NaN or infinity. The tests feed both in to check that replies write null
// and that ant_tile still yields a tile.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Moves the rows into a shared, immutable vector, the form in which a frame holds its lists. T has
// to be named when the argument is a braced list, because it cannot be deduced from braces.
template <class T>
records::SharedList<T> list(std::vector<T> rows) {
  return std::make_shared<const std::vector<T>>(std::move(rows));
}

// Places an ant by pixels, not by tile. With 8-pixel tiles, (16, 8) puts it on tile (2, 1).
records::AntView ant_at(float x_px, float y_px, uint32_t index, uint32_t generation = 0) {
  records::AntView a;
  a.position_px = {x_px, y_px};
  a.id = {index, generation};
  return a;
}

records::BroodRow brood_at(uint16_t x, uint16_t y, uint32_t id) {
  records::BroodRow b;
  b.tile = {x, y};
  b.id = id;
  return b;
}

records::ItemRow item_at(uint16_t x, uint16_t y, uint32_t id) {
  records::ItemRow i;
  i.tile = {x, y};
  i.id = id;
  return i;
}

// A frame of width x height tiles whose every float layer holds, at each tile, the tile's index
// plus the layer's number / 16, so a value read from the wrong tile or layer shows.
records::FrameSnapshot frame_of(uint16_t width, uint16_t height) {
  records::FrameSnapshot f;
  f.width = width;
  f.height = height;
  const size_t n = size_t{width} * height;
  for (size_t layer = 0; layer < records::FRAME_FLOAT_LAYERS.size(); ++layer) {
    std::vector<float> values(n);
    for (size_t i = 0; i < n; ++i) {
      // Sixteenths are exact in a float at these sizes, so expected values can be worked out by
      // hand: layer 3 at tile 8 holds 8 + 3/16 = 8.1875.
      values[i] = static_cast<float>(i) + static_cast<float>(layer) / 16.0f;
    }
    // The table holds pointers to members, so a layer added to it is filled here without a change
    // to this loop.
    f.*records::FRAME_FLOAT_LAYERS[layer] = list(std::move(values));
  }
  std::vector<sim::TileMaterial> tiles(n, sim::TileMaterial::Topsoil);
  f.tiles = list(std::move(tiles));
  // The row lists start out as real empty lists; a test replaces the ones it needs.
  f.ants = list<records::AntView>({});
  f.brood = list<records::BroodRow>({});
  f.items = list<records::ItemRow>({});
  f.predators = list<records::PredatorRow>({});
  f.events = list<records::EventView>({});
  return f;
}

// Wraps the frame in a slot of its own, for tests that call inspect_tile_payload without a server.
app::SnapshotSlot slot_of(records::FrameSnapshot f) {
  return app::SnapshotSlot(std::make_shared<const records::FrameSnapshot>(std::move(f)));
}

// The response line of a tools/call with id 1.
// The tool's text, and whether it is an error.
struct Answer {
  std::string text;
  bool is_error;
};
// An error is recognised by the mere presence of isError, so a successful reply has to leave that
// key out. On success the text is itself JSON, which callers parse a second time.
Answer tool_answer(const std::string& line) {
  const Json result = Json::parse(line)["result"];
  return {result["content"][0]["text"].get<std::string>(), result.contains("isError")};
}

// One start-up server shared by the tests that only read; each publishes its own frame first.
ServerState& server_with(records::FrameSnapshot f) {
  // Built on the first call and kept for the rest of the run. Each call replaces the published
  // frame, so a reference obtained earlier sees the new frame as well. The world inside the server
  // is left as it was, and the frame need not match it.
  static ServerState state = test_server_state();
  state.runner.snapshot_slot.publish(std::make_shared<const records::FrameSnapshot>(std::move(f)));
  return state;
}

// Works on any array of objects with an "id", whether that id is an ant's object or the plain
// number of a brood or food item.
std::vector<Json> ids_of(const Json& ants) {
  std::vector<Json> out;
  for (const Json& a : ants) out.push_back(a["id"]);
  return out;
}

Json id(uint32_t index, uint32_t generation = 0) {
  return Json{{"generation", generation}, {"index", index}};
}

TEST(AntTile, TruncatesAndSaturatesEachAxis) {
  // Each axis is divided by the tile size, cut toward zero and held within 0 to 65535 on its own.
  // 524272 / 8 = 65534 still fits, while 1.0e9 / 8 is too large and gives 65535. Negative values
  // and NaN give 0. The second case uses the floats just below 16 and 8, which must not round up
  // into the next tile.
  const struct {
    float x, y;
    uint8_t size;
    uint16_t column, row;
  } cases[] = {
      {16.0f, 8.0f, 8, 2, 1},  // on a boundary: the tile right of and below it
      {15.999999f, 7.9999995f, 8, 1, 0},
      {NaN, NaN, 8, 0, 0},
      {-0.5f, -100.0f, 8, 0, 0},
      {INF, -INF, 8, 65535, 0},
      {1.0e9f, 524272.0f, 8, 65535, 65534},
      {16.0f, 3.5f, 0, 16, 3},  // a size of 0 divides by 1
      {16.0f, 10.0f, 5, 3, 2},
  };
  for (const auto& c : cases) {
    // The size is widened to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << int{c.size});
    const sim::TilePos tile = ant_tile({c.x, c.y}, c.size);
    EXPECT_EQ(tile.x, c.column);
    EXPECT_EQ(tile.y, c.row);
  }
}

TEST(InspectTile, ArgumentTextComesBeforeTheBounds) {
  ServerState& state = server_with(frame_of(277, 156));
  const std::string argument_text = "inspect_tile requires non-negative integer x and y";
  // The checks run in a fixed order: both arguments must be non-negative integers, then each must
  // fit in 16 bits, x before y, and last the pair must lie inside the frame. So x 65536 with y -1
  // gets the argument text, and 65535 for both passes the first two checks and fails the third.
  // The largest unsigned 64-bit value still counts as an integer, but one more than it does not.
  // 1.0 is refused too, although its value is whole.
  const struct {
    const char* args;
    std::string text;
  } cases[] = {
      {R"({})", argument_text},
      {R"({"x":0})", argument_text},
      {R"({"y":0})", argument_text},
      {R"({"x":-1,"y":0})", argument_text},
      {R"({"x":0,"y":1.5})", argument_text},
      {R"({"x":1.0,"y":0})", argument_text},
      {R"({"x":"1","y":0})", argument_text},
      {R"({"x":0,"y":null})", argument_text},
      {R"({"x":18446744073709551616,"y":0})", argument_text},
      {R"({"x":65536,"y":-1})", argument_text},
      {R"({"x":65536,"y":0})", "x is outside the world"},
      {R"({"x":65536,"y":65536})", "x is outside the world"},
      {R"({"x":18446744073709551615,"y":0})", "x is outside the world"},
      {R"({"x":0,"y":65536})", "y is outside the world"},
      {R"({"x":277,"y":0})", "tile is outside the world"},
      {R"({"x":0,"y":156})", "tile is outside the world"},
      {R"({"x":65535,"y":65535})", "tile is outside the world"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Answer a = tool_answer(call(state, "inspect_tile", c.args));
    EXPECT_TRUE(a.is_error);
    EXPECT_EQ(a.text, c.text);
  }
  // The last column and row of a 277 by 156 frame are 276 and 155, so this tile must be accepted
  // where 277 or 156 was refused.
  const Answer last = tool_answer(call(state, "inspect_tile", R"({"x":276,"y":155})"));
  ASSERT_FALSE(last.is_error) << last.text;
  EXPECT_EQ(Json::parse(last.text)["position"], (Json{{"x", 276}, {"y", 155}}));
}

TEST(InspectTile, NoFrameYetHasNoTiles) {
  // A slot without a frame has no tile at all, so even (0, 0) gets the same error as a position
  // past the edge.
  const auto payload = inspect_tile_payload(app::SnapshotSlot(), 0, 0);
  ASSERT_FALSE(payload);
  EXPECT_EQ(payload.error(), "tile is outside the world");
}

TEST(InspectTile, ReadsTheTileAtItsIndex) {
  records::FrameSnapshot f = frame_of(5, 3);
  f.tick = 42;
  std::vector<sim::TileMaterial> tiles(15, sim::TileMaterial::Air);
  // Tiles are stored row by row, so (3, 1) in a frame 5 wide is index 1 * 5 + 3 = 8. The
  // surrounding tiles hold other values, so a swapped axis or wrong width shows up.
  tiles[1 * 5 + 3] = sim::TileMaterial::Chamber;
  f.tiles = list(std::move(tiles));
  std::vector<float> moisture(15, 0.0f);
  // 16.7 has no exact float form. The reply widens the stored float to a double, which is why the
  // expected text reads 16.700000762939453.
  moisture[1 * 5 + 3] = 16.7f;
  f.moisture = list(std::move(moisture));
  std::vector<float> oxygen(15, 0.0f);
  // A reading that is not finite must come out as null and leave the other layers of the tile
  // untouched.
  oxygen[1 * 5 + 3] = NaN;
  f.oxygen = list(std::move(oxygen));
  std::vector<float> trail(15, 0.0f);
  trail[1 * 5 + 3] = -INF;
  f.pheromone_trail = list(std::move(trail));

  const auto payload = inspect_tile_payload(slot_of(std::move(f)), 3, 1);
  ASSERT_TRUE(payload);
  // Tile index 8; each other layer holds 8 + its number / 16.
  EXPECT_EQ(dump_compact(*payload),
            R"({"environment":{"activity":8.625,"carbonDioxide":8.1875,"microbialPressure":8.375,)"
            R"("moisture":16.700000762939453,"organicLoad":8.3125,"oxygen":null,)"
            R"("pheromoneAlarm":8.5,"pheromoneNest":8.5625,"pheromoneTrail":null,)"
            R"("soilStress":8.25,"temperature":8.0625,"topologyDepth":8.6875},)"
            R"("material":"Chamber",)"
            R"("occupancy":{"ants":[],"brood":[],"items":[],"maxAnts":4},)"
            R"("position":{"x":3,"y":1},"tick":42})");
}

TEST(InspectTile, ListsTheOccupantsOfTheTileInFrameOrder) {
  records::FrameSnapshot f = frame_of(6, 4);
  // A tile owns its left and top edges but not its right and bottom ones: with 8-pixel tiles,
  // column 2 runs from 16 up to but not including 24. Ants 1, 3 and 7 fall on (2, 1), and the
  // others miss it by a column, a row or both.
  f.ants = list<records::AntView>({
      ant_at(16.0f, 8.0f, 1),     // (2,1): exactly on its top-left corner
      ant_at(15.99f, 8.0f, 2),    // (1,1)
      ant_at(23.99f, 15.99f, 3),  // (2,1)
      ant_at(24.0f, 8.0f, 4),     // (3,1)
      ant_at(NaN, NaN, 5),        // (0,0)
      ant_at(16.0f, 16.0f, 6),    // (2,2): right column, wrong row
      ant_at(17.0f, 9.0f, 7, 3),  // (2,1)
      ant_at(-3.0f, 1.0e30f, 8),  // (0,65535), off the map
  });
  f.brood = list<records::BroodRow>({brood_at(2, 1, 10), brood_at(1, 2, 11), brood_at(2, 1, 12)});
  f.items = list<records::ItemRow>({item_at(1, 2, 20), item_at(2, 1, 21)});
  const app::SnapshotSlot slot = slot_of(std::move(f));

  const auto tile = inspect_tile_payload(slot, 2, 1);
  ASSERT_TRUE(tile);
  const Json& occupancy = (*tile)["occupancy"];
  // Ant 7 has generation 3, so a reply that dropped or fixed the generation would fail here.
  EXPECT_EQ(ids_of(occupancy["ants"]), (std::vector<Json>{id(1), id(3), id(7, 3)}));
  ASSERT_EQ(occupancy["brood"].size(), 2u);
  EXPECT_EQ(occupancy["brood"][0]["id"], 10);
  EXPECT_EQ(occupancy["brood"][1]["id"], 12);
  ASSERT_EQ(occupancy["items"].size(), 1u);
  EXPECT_EQ(occupancy["items"][0]["id"], 21);

  const auto origin = inspect_tile_payload(slot, 0, 0);
  ASSERT_TRUE(origin);
  // Ant 5 is found here because ant_tile turns a NaN position into (0, 0).
  EXPECT_EQ(ids_of((*origin)["occupancy"]["ants"]), (std::vector<Json>{id(5)}));

  // A tile without occupants still gives all three lists, as empty arrays and not as null or
  // absent keys.
  const auto empty = inspect_tile_payload(slot, 5, 3);
  ASSERT_TRUE(empty);
  EXPECT_EQ(dump_compact((*empty)["occupancy"]),
            R"({"ants":[],"brood":[],"items":[],"maxAnts":4})");
}

TEST(InspectTile, TileSizeZeroDividesByOne) {
  // The frame is 40 by 40 so that tile (16, 8) exists: with a divisor of 1, pixel (16, 8) is tile
  // (16, 8), where a divisor of 8 would make it (2, 1). The second ant's 2.5 is still cut to 2.
  records::FrameSnapshot f = frame_of(40, 40);
  f.tile_size_px = 0;
  f.ants = list<records::AntView>({ant_at(16.0f, 8.0f, 1), ant_at(2.5f, 1.0f, 2)});
  const app::SnapshotSlot slot = slot_of(std::move(f));
  EXPECT_EQ(ids_of((*inspect_tile_payload(slot, 16, 8))["occupancy"]["ants"]),
            (std::vector<Json>{id(1)}));
  EXPECT_EQ(ids_of((*inspect_tile_payload(slot, 2, 1))["occupancy"]["ants"]),
            (std::vector<Json>{id(2)}));
}

TEST(InspectTile, TheIteratorsViewTheListAndEndWhenItDoes) {
  // Held in a named local so that the rows outlive the scan that reads them.
  const std::vector<records::ItemRow> items = {item_at(0, 0, 1), item_at(1, 0, 2),
                                               item_at(0, 0, 3)};
  auto scan = tile_items_json(items, {0, 0});
  EXPECT_EQ((*scan.next())["id"], 1);
  // The row with id 2 lies on (1, 0) and is passed over inside next(), so a caller sees matching
  // rows alone.
  EXPECT_EQ((*scan.next())["id"], 3);
  // An empty result marks the end, and asking again after it must give empty again.
  EXPECT_FALSE(scan.next());
  EXPECT_FALSE(scan.next());
  EXPECT_FALSE(tile_brood_json({}, {0, 0}).next());
}

TEST(InspectTile, OccupantObjects) {
  records::FrameSnapshot f = frame_of(2, 2);
  // Pixel (8, 8) is the top-left corner of tile (1, 1), the one inspected below.
  records::AntView queen = ant_at(8.0f, 8.0f, 0, 1);
  queen.ant_class = records::AntClass::Queen;
  // A queen with the role Builder shows that role is written separately from class and caste. Both
  // ants leave is_queen at its default, so the biological caste has to follow ant_class.
  queen.role = sim::AntRole::Builder;
  queen.activity = sim::Activity::Allogrooming;
  queen.energy = 0.7f;
  queen.hydration = NaN;
  records::AntView worker = ant_at(8.0f, 8.0f, 4, 2);
  worker.ant_class = records::AntClass::CareWorker;
  worker.activity = sim::Activity::SurfaceSearch;
  worker.hydration = INF;
  records::BroodRow pupa = brood_at(1, 1, 9);
  pupa.colony_id = 2;
  pupa.stage = sim::BroodStage::Pupa;
  // The flag changes the class to "Alate pupa", while the stage stays "Pupa".
  pupa.alate = true;
  pupa.condition = NaN;
  pupa.care_debt_ticks = 17;
  records::ItemRow food = item_at(1, 1, 7);  // unclaimed, no inheritance
  records::ItemRow alate = item_at(1, 1, 8);
  alate.kind = sim::ItemKind::AlateQueen;
  alate.lineage = 3;
  alate.boldness = 0.25f;
  // Claimant and origin get different numbers so that swapping the two fields would show. On the
  // other two items they are unset and come out as null.
  alate.claimant_colony = 4;
  alate.origin_colony = 5;
  records::ItemRow wild = item_at(1, 1, 6);
  wild.kind = sim::ItemKind::Corpse;
  wild.boldness = NaN;
  f.ants = list<records::AntView>({queen, worker});
  f.brood = list<records::BroodRow>({pupa});
  f.items = list<records::ItemRow>({food, alate, wild});

  const auto payload = inspect_tile_payload(slot_of(std::move(f)), 1, 1);
  ASSERT_TRUE(payload);
  const Json& occupancy = (*payload)["occupancy"];
  EXPECT_EQ(dump_compact(occupancy["ants"]),
            R"([{"activity":"Allogrooming","biologicalCaste":"Queen","caste":"Queen",)"
            R"("class":"Queen","energy":0.699999988079071,"hydration":null,)"
            R"("id":{"generation":1,"index":0},"role":"Builder"},)"
            R"({"activity":"SurfaceSearch","biologicalCaste":"Worker","caste":"Care worker",)"
            R"("class":"Care worker","energy":0.0,"hydration":null,)"
            R"("id":{"generation":2,"index":4},"role":"Nurse"}])");
  EXPECT_EQ(dump_compact(occupancy["brood"]),
            R"([{"careDebtTicks":17,"class":"Alate pupa","colonyId":2,"condition":null,"id":9,)"
            R"("isAlate":true,"stage":"Pupa"}])");
  EXPECT_EQ(dump_compact(occupancy["items"]),
            R"([{"boldness":null,"claimantColonyId":null,"class":"Seed resource",)"
            R"("id":7,"kind":"FoodSeed","lineageId":null,"originColonyId":null},)"
            R"({"boldness":0.25,"claimantColonyId":4,"class":"Alate queen",)"
            R"("id":8,"kind":"AlateQueen","lineageId":3,"originColonyId":5},)"
            R"({"boldness":null,"claimantColonyId":null,"class":"Corpse",)"
            R"("id":6,"kind":"Corpse","lineageId":null,"originColonyId":null}])");
}

// Ant i sits at column i mod 6 with class i mod 8.
records::FrameSnapshot frame_with_ants(size_t count) {
  records::FrameSnapshot f = frame_of(6, 2);
  std::vector<records::AntView> ants;
  for (size_t i = 0; i < count; ++i) {
    // The ant's index is also its place in the list, so a test can check order by comparing the
    // index with the loop counter.
    records::AntView a = ant_at(static_cast<float>(i % 6) * 8.0f, 0.0f, static_cast<uint32_t>(i));
    a.ant_class = static_cast<records::AntClass>(i % 8);
    ants.push_back(a);
  }
  f.ants = list(std::move(ants));
  return f;
}

TEST(Snapshot, AntLimitAndItsErrors) {
  ServerState& state = server_with(frame_with_ants(700));
  // Without max_ants the limit is 64. A value from 513 to 10000 is accepted but lowered to 512,
  // and the reply reports the lowered limit; 10001 is refused outright, as the error cases show.
  const struct {
    const char* args;
    uint64_t limit;
    size_t returned;
  } cases[] = {
      {R"({})", 64, 64},
      {R"({"max_ants":0})", 0, 0},
      {R"({"max_ants":3})", 3, 3},
      {R"({"max_ants":512})", 512, 512},
      {R"({"max_ants":513})", 512, 512},
      {R"({"max_ants":10000})", 512, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Answer a = tool_answer(call(state, "snapshot", c.args));
    ASSERT_FALSE(a.is_error) << a.text;
    const Json payload = Json::parse(a.text);
    EXPECT_EQ(payload["antExportLimit"], c.limit);
    EXPECT_EQ(payload["antsReturned"], c.returned);
    // The total and the class counts cover the full frame, whatever max_ants leaves out of the
    // list, so they stay the same even when the limit is 0.
    EXPECT_EQ(payload["totalAnts"], 700);
    ASSERT_EQ(payload["ants"].size(), c.returned);
    // The first rows of the frame, in order: no sampling across the list.
    for (size_t i = 0; i < c.returned; ++i) {
      ASSERT_EQ(payload["ants"][i]["id"]["index"], i);
    }
    // 700 = 87 * 8 + 4: the first four classes occur once more.
    EXPECT_EQ(payload["classes"]["Queen"], 88);
    EXPECT_EQ(payload["classes"]["Care worker"], 87);
  }

  // The type is checked strictly: 2.0 and "5" are refused and not converted.
  const struct {
    const char* args;
    const char* text;
  } errors[] = {
      {R"({"max_ants":10001})", "max_ants must not exceed 10000"},
      {R"({"max_ants":-1})", "max_ants must be a non-negative integer"},
      {R"({"max_ants":2.0})", "max_ants must be a non-negative integer"},
      {R"({"max_ants":"5"})", "max_ants must be a non-negative integer"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.args);
    const Answer a = tool_answer(call(state, "snapshot", e.args));
    EXPECT_TRUE(a.is_error);
    EXPECT_EQ(a.text, e.text);
  }
}

TEST(Snapshot, FewerAntsThanTheLimitAreAllReturned) {
  const Json payload = snapshot_payload(server_with(frame_with_ants(5)), 64);
  // The limit is reported as given even when the frame has fewer ants, so 64 stands beside 5
  // returned.
  EXPECT_EQ(payload["antExportLimit"], 64);
  EXPECT_EQ(payload["antsReturned"], 5);
  EXPECT_EQ(payload["totalAnts"], 5);
}

TEST(Snapshot, ClassesMergeTheStatusCountsAndStatusIsTheSameMoment) {
  records::FrameSnapshot f = frame_with_ants(11);
  std::vector<records::BroodRow> brood(3);
  brood[1].stage = sim::BroodStage::Larva;
  brood[2].stage = static_cast<sim::BroodStage>(7);  // not a stage: counts as an egg
  f.brood = list(std::move(brood));
  std::vector<records::ItemRow> items(2);
  items[1].kind = sim::ItemKind::Honeydew;
  f.items = list(std::move(items));
  ServerState& state = server_with(std::move(f));

  // Nothing is published between these two calls, so both payloads describe the same frame and
  // their status objects can be compared whole.
  const Json payload = snapshot_payload(state, 0);
  const Json status = colony_status_payload(state);
  EXPECT_EQ(payload["status"], status);
  Json merged = Json::object();
  // update overwrites a key that is already there, so the flat map keeps all counts only as long
  // as no class name occurs in two groups.
  for (const char* group : {"ants", "brood", "items"}) merged.update(status["classes"][group]);
  EXPECT_EQ(payload["classes"], merged);
  // Row 0 keeps its default stage, Egg, and row 2 is counted with it; row 1 is the larva.
  EXPECT_EQ(payload["classes"]["Egg"], 2);
  // A limit of 0 gives an empty array, not null or a missing key.
  EXPECT_EQ(payload["ants"], Json::array());
  EXPECT_EQ(payload["totalAnts"], 11);
}

TEST(Snapshot, RowObjects) {
  records::FrameSnapshot f = frame_of(3, 3);
  // One axis is NaN and the other is not, which shows that positionPx nulls each coordinate
  // separately.
  records::AntView a = ant_at(NaN, 12.5f, 7, 2);
  a.ant_class = records::AntClass::Excavator;
  a.role = sim::AntRole::Builder;
  a.activity = sim::Activity::Dig;
  a.is_queen = false;
  a.energy = 0.5f;
  a.health = INF;
  a.immune_reserve = 0.75f;
  a.bioburden = 0.125f;
  a.hydration = 1.0f;
  a.crop = 200;
  a.starving_ticks = 1;
  a.dehydrated_ticks = 2;
  a.rest_ticks_left = 3;
  a.boldness = 16.7f;
  a.lineage_id = 4;
  a.colony_id = 5;
  // Larger than a signed 32-bit integer can hold, so a narrowing to int on the way out would show.
  a.age_ticks = 4000000000u;
  a.lifespan_ticks = 7;
  a.carrying_brood = true;
  // The hint's tile and its ticks are written independently: water_hint stays unset and becomes
  // null, yet its ticks still come out as 10.
  a.food_hint = sim::TilePos{1, 2};
  a.food_hint_ticks = 9;
  a.water_hint_ticks = 10;
  a.distance_walked = 99;  // counters are not exported
  a.dig_target = sim::TilePos{0, 0};
  records::PredatorRow p;
  p.id = 3;
  p.tile = {2, 1};
  p.hp = 40;
  p.age_ticks = 12;
  p.kind = sim::PredatorKind::GreenWoodpecker;
  // A brood row in the snapshot carries its position, unlike one from inspect_tile, where the
  // reply names the tile once for all occupants.
  records::BroodRow b = brood_at(1, 2, 6);
  b.colony_id = 1;
  b.condition = 0.5f;
  f.ants = list<records::AntView>({a});
  f.predators = list<records::PredatorRow>({p});
  f.brood = list<records::BroodRow>({b});
  f.tile_size_px = 8;

  const Json payload = snapshot_payload(server_with(std::move(f)), 64);
  EXPECT_EQ(dump_compact(payload["ants"]),
            R"([{"activity":"Dig","ageTicks":4000000000,"bioburden":0.125,)"
            R"("biologicalCaste":"Worker","boldness":16.700000762939453,"carryingBrood":true,)"
            R"("carryingCorpse":false,"caste":"Excavator","class":"Excavator","colonyId":5,)"
            R"("crop":200,"dehydratedTicks":2,"energy":0.5,"foodHint":{"x":1,"y":2},)"
            R"("foodHintTicks":9,"health":null,"hydration":1.0,)"
            R"("id":{"generation":2,"index":7},"immuneReserve":0.75,"isQueen":false,)"
            R"("lifespanTicks":7,"lineageId":4,"positionPx":[null,12.5],)"
            R"("restTicksLeft":3,"role":"Builder","starvingTicks":1,"waterHint":null,)"
            R"("waterHintTicks":10}])");
  EXPECT_EQ(dump_compact(payload["predators"]),
            R"([{"ageTicks":12,"hp":40,"id":3,"kind":"GreenWoodpecker",)"
            R"("position":{"x":2,"y":1}}])");
  EXPECT_EQ(dump_compact(payload["brood"]),
            R"([{"careDebtTicks":0,"class":"Egg","colonyId":1,"condition":0.5,"id":6,)"
            R"("isAlate":false,"position":{"x":1,"y":2},"stage":"Egg"}])");
  EXPECT_EQ(dump_compact(payload["world"]),
            R"({"height":3,"maxAntsPerTile":4,"tileSizePx":8,"width":3})");
  EXPECT_EQ(payload["events"], Json::array());
}

TEST(Snapshot, EventObjects) {
  // The top bit plus 5 is 9223372036854775813, more than a signed 64-bit integer holds and more
  // digits than a double keeps. It therefore catches an id that passes through either type.
  constexpr uint64_t RECEIPT_ID = records::NOTICE_ID_BIT | 5;
  records::EventView applied;
  applied.id = RECEIPT_ID;
  applied.tick = 30;
  applied.category = records::EventCategory::CommandApplied;
  // Copied from applied, so it keeps tick 30 and the unset fields; only id, code and category
  // differ.
  records::EventView rejected = applied;
  rejected.id = UINT64_MAX;
  rejected.code = 3;
  rejected.category = records::EventCategory::CommandRejected;
  records::EventView died;
  died.id = 12;
  died.tick = 31;
  died.category = records::EventCategory::AntDied;
  // The expected JSON prints this code with std::to_string, so the test does not pin the enum's
  // number.
  died.code = static_cast<uint16_t>(sim::WorldEventKind::AntDied);
  died.tile = sim::TilePos{4, 5};
  // The high 32 bits hold the generation and the low 32 the index: 3 * 4294967296 + 17 =
  // 12884901905. The event text splits the same value again into "3:17".
  died.subject = records::SubjectRef{records::SubjectKind::Ant, (uint64_t{3} << 32) | 17};
  died.colony_id = 2;
  // The same role number reads "Excavator" in the antRole field but "Builder" in the sentence, as
  // the two use different labels.
  died.ant_role = 1;
  died.cause = sim::DeathCause::Starvation;
  records::EventView arrived;
  arrived.id = 13;
  arrived.category = records::EventCategory::PredatorArrived;
  arrived.code = static_cast<uint16_t>(sim::WorldEventKind::PredatorArrived);
  arrived.tile = sim::TilePos{0, 0};
  arrived.predator_kind = 2;
  arrived.predator_id = 4;
  // Such a role becomes null, and the event is still listed.
  arrived.ant_role = 9;  // past the table
  records::EventView strange = arrived;
  // Kind 3 has no name, so predatorKind is null and the sentence falls back to plain "predator".
  // With the id removed as well, the "#4" part disappears.
  strange.predator_kind = 3;
  strange.predator_id.reset();
  records::FrameSnapshot f = frame_of(1, 1);
  f.events = list<records::EventView>({applied, rejected, died, arrived, strange});
  ServerState& state = server_with(std::move(f));

  const Json events = snapshot_payload(state, 64)["events"];
  ASSERT_EQ(events.size(), 5u);
  const struct {
    const char* name;
    std::string json;
  } cases[] = {
      {"applied",
       R"({"antRole":null,"cause":"None","code":0,"colonyId":null,"id":9223372036854775813,)"
       R"("kind":"CommandApplied","position":null,"predatorId":null,"predatorKind":null,)"
       R"("subject":null,"text":null,"tick":30})"},
      {"rejected",
       R"({"antRole":null,"cause":"None","code":3,"colonyId":null,"id":18446744073709551615,)"
       R"("kind":"CommandRejected","position":null,"predatorId":null,"predatorKind":null,)"
       R"("subject":null,"text":null,"tick":30})"},
      {"ant died",
       R"({"antRole":"Excavator","cause":"Starvation","code":)" + std::to_string(died.code) +
           R"(,"colonyId":2,"id":12,"kind":"AntDied","position":{"x":4,"y":5},)"
           R"("predatorId":null,"predatorKind":null,"subject":{"kind":"Ant","raw":12884901905},)"
           R"("text":"Builder ant 3:17 in colony 2 died from starvation","tick":31})"},
      {"predator",
       R"({"antRole":null,"cause":"None","code":)" + std::to_string(arrived.code) +
           R"(,"colonyId":null,"id":13,"kind":"PredatorArrived","position":{"x":0,"y":0},)"
           R"("predatorId":4,"predatorKind":"Green Woodpecker","subject":null,)"
           R"("text":"green woodpecker #4 arrived on the surface","tick":0})"},
      {"unknown predator kind",
       R"({"antRole":null,"cause":"None","code":)" + std::to_string(arrived.code) +
           R"(,"colonyId":null,"id":13,"kind":"PredatorArrived","position":{"x":0,"y":0},)"
           R"("predatorId":null,"predatorKind":null,"subject":null,)"
           R"("text":"predator arrived on the surface","tick":0})"},
  };
  // Cases and events are matched by position, so the table has to keep the order of the list
  // published above.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(dump_compact(events[i]), cases[i].json);
  }
  // The ids are written as their exact digits in the tool's text.
  const std::string text = tool_answer(call(state, "snapshot", "{}")).text;
  // The search runs on the raw text so that the digits themselves are checked. The tool's text has
  // a space after the colon, which dump_compact does not write.
  EXPECT_NE(text.find("\"id\": 9223372036854775813,"), std::string::npos);
  EXPECT_NE(text.find("\"id\": 18446744073709551615,"), std::string::npos);
}

// A start-up server whose world holds `n` more ants and food items and `brood` more
// brood items, every one on `tile`, put in through the stores as a hand-written save can hold
// them, with a frame of that world published.
ServerState crowded_server(size_t n, size_t brood, sim::TilePos tile) {
  ServerState state = test_server_state();
  sim::World& w = state.runner.world;
  // The centre keeps the ants clear of the tile's edges, so ant_tile puts them back on this tile.
  const sim::Vec2f centre = sim::tile_centre(tile.x, tile.y);
  for (size_t i = 0; i < n; ++i) {
    w.ants.spawn(centre.x, centre.y, sim::AntRole::Forager, sim::BehaviourState::Wander, 0,
                 1'000'000, {0.5f, 1, w.colony_id});
    w.site.food.add(tile.x, tile.y, sim::ItemKind::FoodSeed);
  }
  for (size_t i = 0; i < brood; ++i) {
    w.brood.add(tile.x, tile.y, false, false, 0.5f, 1, w.colony_id);
  }
  // The tools read the published frame, not the stores, so the added rows become visible only once
  // this has run. It has to come after both loops.
  app::publish_fresh_frame(state.runner, app::FrameBaselines::Fill, false);
  return state;
}

// Each reply that carries a list that grows with a store lists the first rows in frame order,
// at most REPLY_LIST_CAP of them, so that it stays small however large the store; the counts
// beside the lists still count every row. The snapshot's brood, which a load bounds, is whole:
// here as much of it as a site's colonies may hold. (The predators, which a load bounds at a
// few, are listed whole as well.)
TEST(ReplyLists, ACrowdedWorldGivesSmallRepliesOfTheFirstRows) {
  constexpr size_t CROWD = 30'000;
  constexpr size_t REPLY_BYTES_MAX = 4 << 20;
  constexpr size_t SNAPSHOT_BYTES_MAX = 8 << 20;
  const size_t site_brood = sim::MAX_COLONIES * sim::max_colony_brood();
  const sim::TilePos tile{200, 4};
  ServerState state = crowded_server(CROWD, site_brood, tile);
  // The expected ids are taken from this frame. Nothing publishes another one later in the test,
  // so the tools answer from the same rows.
  const auto frame = state.runner.snapshot_slot.load();
  ASSERT_TRUE(frame);

  // The ids of a frame list's rows on the tile (or every row), in frame order, as replies write
  // them.
  const auto ids_on = [&](const auto& rows, bool on_tile_only) {
    std::vector<Json> out;
    for (const auto& row : rows) {
      using Row = std::decay_t<decltype(row)>;
      // An ant's tile has to be worked out from its pixel position, and ants are filtered by tile
      // whatever on_tile_only says. The flag matters for brood and items.
      if constexpr (std::is_same_v<Row, records::AntView>) {
        if (ant_tile(row.position_px, frame->tile_size_px) == tile)
          out.push_back(id(row.id.index, row.id.generation));
      } else {
        if (!on_tile_only || row.tile == tile) out.push_back(Json(row.id));
      }
    }
    return out;
  };
  const std::vector<Json> brood = ids_on(records::rows(frame->brood), false);
  const std::vector<Json> ants_on_tile = ids_on(records::rows(frame->ants), true);
  const std::vector<Json> brood_on_tile = ids_on(records::rows(frame->brood), true);
  const std::vector<Json> items_on_tile = ids_on(records::rows(frame->items), true);
  // The exact match also shows that the start-up world had no ant on this tile. Brood gets a lower
  // bound instead, as the start-up world may add its own.
  ASSERT_EQ(ants_on_tile.size(), CROWD);
  ASSERT_GE(brood.size(), site_brood);
  ASSERT_EQ(items_on_tile.size(), CROWD);

  const std::string at_tile =
      R"({"x":)" + std::to_string(tile.x) + R"(,"y":)" + std::to_string(tile.y) + "}";
  const struct {
    const char* tool;
    std::string args;
    const char* list;  // a JSON pointer into the tool's payload
    // A reference spares a copy of these long lists, so the vectors above must outlive the table.
    const std::vector<Json>& rows;
    bool whole;
  } cases[] = {
      {"snapshot", R"({"max_ants":512})", "/brood", brood, true},
      {"inspect_tile", at_tile, "/occupancy/ants", ants_on_tile, false},
      {"inspect_tile", at_tile, "/occupancy/brood", brood_on_tile, false},
      {"inspect_tile", at_tile, "/occupancy/items", items_on_tile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.list);
    // With no more rows than the cap, a reply that forgot to cut its list would pass unnoticed.
    ASSERT_GT(c.rows.size(), REPLY_LIST_CAP);
    const std::string line = call(state, c.tool, c.args);
    // The size is measured on the whole response line, including the wrapping around the tool's
    // text.
    EXPECT_LT(line.size(),
              std::string_view(c.tool) == "snapshot" ? SNAPSHOT_BYTES_MAX : REPLY_BYTES_MAX);
    const Answer a = tool_answer(line);
    ASSERT_FALSE(a.is_error) << a.text;
    const Json listed = Json::parse(a.text).at(Json::json_pointer(c.list));
    const size_t n = c.whole ? c.rows.size() : REPLY_LIST_CAP;
    EXPECT_EQ(ids_of(listed),
              std::vector<Json>(c.rows.begin(), c.rows.begin() + static_cast<std::ptrdiff_t>(n)));
  }
  // The status counts must include the rows that the capped lists left out.
  const Json status = Json::parse(tool_answer(call(state, "colony_status")).text);
  EXPECT_EQ(status["brood"], brood.size());
  EXPECT_EQ(status["items"], records::rows(frame->items).size());
}

TEST(Snapshot, DefaultWorldFrame) {
  // A server of its own is needed here, because the shared one has had its start-up frame replaced
  // by the small frames of other tests.
  ServerState state = test_server_state();
  // Calling the payload function directly skips the tool's argument handling. The start-up world
  // has no more ants than the cap, so the sample holds all of them.
  const Json payload = snapshot_payload(state, 10000);
  EXPECT_EQ(dump_compact(payload["world"]),
            R"({"height":312,"maxAntsPerTile":4,"tileSizePx":8,"width":554})");
  EXPECT_EQ(payload["status"], colony_status_payload(state));
  // Without this, an empty world would let the loop below pass without checking anything.
  ASSERT_GT(payload["totalAnts"].get<uint64_t>(), 0u);
  EXPECT_LE(payload["totalAnts"].get<uint64_t>(), SNAPSHOT_ANT_CAP);
  EXPECT_EQ(payload["antsReturned"], payload["totalAnts"]);

  // Every ant of the sample is listed on the tile its position names, with the sample's other
  // ants of that tile, in the sample's order.
  for (const Json& ant : payload["ants"]) {
    // A float survives the trip through JSON's double unchanged, so ant_tile sees the very
    // position the server saw and picks the same tile.
    const auto x = ant["positionPx"][0].get<float>();
    const auto y = ant["positionPx"][1].get<float>();
    const sim::TilePos tile = ant_tile({x, y}, 8);
    std::vector<Json> expected;
    for (const Json& other : payload["ants"]) {
      const sim::TilePos t =
          ant_tile({other["positionPx"][0].get<float>(), other["positionPx"][1].get<float>()}, 8);
      if (t == tile) expected.push_back(other["id"]);
    }
    // The comparison works because the sample is complete: an ant left out of it would appear on
    // the tile but not in expected.
    const auto inspected = inspect_tile_payload(state.runner.snapshot_slot, tile.x, tile.y);
    ASSERT_TRUE(inspected);
    EXPECT_EQ(ids_of((*inspected)["occupancy"]["ants"]), expected);
  }
}

}  // namespace
}  // namespace velmora::mcp
