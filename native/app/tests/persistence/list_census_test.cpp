#include "list_census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "long_tests.h"
#include "server_fixture.h"
#include "temp_folder.h"
#include "tools.h"

namespace velmora::app::test {
namespace {

using mcp::Json;
using mcp::ServerState;

const ListCensus& census() {
  static const ListCensus made = [] {
    auto c = ListCensus::make();
    if (!c) {
      ADD_FAILURE() << c.error();
      std::abort();
    }
    return std::move(*c);
  }();
  return made;
}

// Cases whose load or whose session after it fails today, each with why. No other place names a
// case: once one is mended, its line goes.
struct KnownFailure {
  std::string_view name;
  std::string_view reason;
};
constexpr std::array<KnownFailure, 0> KNOWN_FAILURES{};

const KnownFailure* known_failure(std::string_view name) {
  for (const KnownFailure& k : KNOWN_FAILURES) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Cases are run a few to a test, so that each test stays short and a session serves several. The
// sanitizer build runs every third case of each batch, a different third from batch to batch.
constexpr size_t CASES_PER_TEST = 3;
constexpr size_t CASE_STRIDE = velmora::test::long_test_size<size_t>(1, 3);

size_t batch_count() { return (census().cases().size() + CASES_PER_TEST - 1) / CASES_PER_TEST; }

// The envelope field a case's list lies in.
std::string top_field(const std::string& path) {
  return path.substr(0, path.find_first_of(".([/"));
}

mcp::ToolResult run(ServerState& state, const std::string& tool, const Json& args) {
  return mcp::call_tool(state, Json{{"name", tool}, {"arguments", args}});
}

Json payload(const mcp::ToolResult& result) {
  return result.is_error ? Json::object() : Json::parse(result.text, nullptr, false);
}

bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The walk writes the base envelope byte for byte when no list is changed: every crafted save
// differs from the base in its one list alone.
TEST(ListCensus, WalkWritesTheBaseUnchanged) {
  const std::vector<uint8_t> rewritten = census().rewrite_base();
  ASSERT_EQ(rewritten.size(), census().base().envelope.size());
  EXPECT_TRUE(rewritten == census().base().envelope);
}

// Every part of a save has its lists found, per-colony ones both for the active colony and for a
// dormant one, and a causal store's records in each tier.
TEST(ListCensus, FindsListsInEveryPartAndColony) {
  const std::string_view prefixes[] = {
      "world_snapshot.ant_position",
      "world_snapshot.tiles",
      "world_snapshot.pending_tile_commands",
      "notebook.pins",
      "notebook.pins[0]",
      "replay_log.commands",
      "causal_store(durable records)",
      "causal_store(diagnostic records)",
      "causal_store(frame records)",
      "causal_store(durable records)[0].causes",
      "causal_store(frame records)[0].facts",
      "dormant_causal_stores",
      "dormant_causal_stores[0](durable records)",
      "dormant_causal_stores[0](diagnostic records)[0].related",
      "dormant_causal_flags",
      "dormant_event_watermarks",
      "colony_records[0].text",
      "colony_records[0].bytes",
      "ecosystem.dormant_colonies",
      "ecosystem.dormant_colonies[0].ants.position",
      "ecosystem.dormant_colonies[0].eclosion_sites",
      "ecosystem.dormant_colonies[0].changed_tiles",
      "ecosystem.dormant_colonies[0].foreign_trail",
      "scenario.rivals",
      "chart_history.hours",
      "chart_history.pending_days",
      "dormant_chart_histories[0].months",
  };
  for (std::string_view prefix : prefixes) {
    SCOPED_TRACE(prefix);
    EXPECT_TRUE(std::any_of(census().sites().begin(), census().sites().end(),
                            [&](const ListSite& s) { return s.path == prefix; }));
  }
  for (const ListSite& s : census().sites()) {
    SCOPED_TRACE(s.path);
    EXPECT_GT(s.element_bytes, 0u);
  }
  // A field of a type the walk does not know could hold a list it never makes long.
  for (const std::string& field : census().unclassified()) ADD_FAILURE() << field;
  for (const KnownFailure& k : KNOWN_FAILURES) {
    EXPECT_NE(census().find(k.name), nullptr) << k.name;
  }
}

class ListCensusLoad : public testing::TestWithParam<size_t> {};

// Loaded over a running session, each save is refused with a reason, the session answering as
// before, or it loads, and the session then steps, reports, saves and loads its own save.
TEST_P(ListCensusLoad, RefusesOrServesTheSession) {
  platform::TempFolder folder;
  ServerState state = mcp::test_server_state(folder.path());
  const std::vector<CensusCase>& cases = census().cases();
  const size_t first = GetParam() * CASES_PER_TEST;
  for (size_t i = first; i < std::min(first + CASES_PER_TEST, cases.size()); ++i) {
    const CensusCase& c = cases[i];
    SCOPED_TRACE(c.name);
    if (i % CASE_STRIDE != GetParam() % CASE_STRIDE || known_failure(c.name) != nullptr) continue;
    const uint64_t count = census_test_count(census(), c);
    auto save = census().craft(c, count, CRAFTED_FAST_DEFLATE_LEVEL);
    ASSERT_TRUE(save) << save.error();
    ASSERT_TRUE(write_file(folder / "census.velmora-save", save->file));

    const Json before = payload(run(state, "colony_status", Json::object()));
    const mcp::ToolResult load = run(state, "load", Json{{"name", "census"}});
    ASSERT_FALSE(load.is_error) << load.text;
    const Json terminal = payload(load)["terminal"];
    if (terminal["title"] != "Save loaded") {
      EXPECT_EQ(terminal["title"], "Load failed");
      EXPECT_EQ(terminal["severity"], "Error");
      EXPECT_EQ(payload(run(state, "colony_status", Json::object())), before);
      continue;
    }
    for (const auto& [tool, args] :
         std::vector<std::pair<std::string, Json>>{{"step", Json{{"ticks", 1u}}},
                                                   {"colony_status", Json::object()},
                                                   {"snapshot", Json{{"max_ants", 512u}}}}) {
      const mcp::ToolResult r = run(state, tool, args);
      EXPECT_FALSE(r.is_error) << tool << ": " << r.text;
    }
    const Json stored = payload(run(state, "save", Json{{"name", "census-again"}}));
    EXPECT_EQ(stored["terminal"]["title"], "Save stored");
    const Json again = payload(run(state, "load", Json{{"name", "census-again"}}));
    EXPECT_EQ(again["terminal"]["title"], "Save loaded") << again.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListCensusLoad, testing::Range<size_t>(0, batch_count()),
                         [](const testing::TestParamInfo<size_t>& batch) {
                           const CensusCase& c = census().cases()[batch.param * CASES_PER_TEST];
                           std::string name = top_field(c.name) + "_" + std::to_string(batch.param);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char ch) {
                                 return !std::isalnum(static_cast<unsigned char>(ch));
                               },
                               '_');
                           return name;
                         });

// The measuring mode: with VELMORA_LIST_CENSUS_DIR set, every case is written into that folder
// at full size (a file of at most VELMORA_LIST_CENSUS_FILE_BYTES, a megabyte by default), with
// a line per case in census.tsv: file name, case, element count, file and body bytes, whether its
// records are archived on a load. Sharded like any test, so several processes share the work.
TEST(ListCensusFiles, WriteFullSizeFiles) {
  const char* dir = std::getenv("VELMORA_LIST_CENSUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "VELMORA_LIST_CENSUS_DIR is not set";
  uint64_t limit = 1'000'000;
  if (const char* bytes = std::getenv("VELMORA_LIST_CENSUS_FILE_BYTES")) {
    limit = std::strtoull(bytes, nullptr, 10);
  }
  const char* only = std::getenv("VELMORA_LIST_CENSUS_ONLY");
  const char* shards = std::getenv("VELMORA_LIST_CENSUS_SHARDS");
  const char* shard = std::getenv("VELMORA_LIST_CENSUS_SHARD");
  const size_t shard_count = shards ? std::strtoull(shards, nullptr, 10) : 1;
  const size_t shard_index = shard ? std::strtoull(shard, nullptr, 10) : 0;
  const std::filesystem::path folder(dir);
  std::ofstream table(folder / ("census-" + std::to_string(shard_index) + ".tsv"));
  const std::vector<CensusCase>& cases = census().cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const CensusCase& c = cases[i];
    if (i % shard_count != shard_index) continue;
    if (only != nullptr && c.name.find(only) == std::string::npos) continue;
    const std::string file = "case-" + std::to_string(i);
    auto fitted = fit_census_case(census(), c, limit);
    if (!fitted) {
      table << file << '\t' << c.name << "\t0\t0\t0\t0\t" << fitted.error() << std::endl;
      continue;
    }
    ASSERT_TRUE(write_file(folder / (file + ".velmora-save"), fitted->save.file));
    const ListSite& site = census().sites()[c.site];
    table << file << '\t' << c.name << '\t' << fitted->count << '\t' << fitted->save.file.size()
          << '\t' << fitted->save.body_bytes << '\t' << (site.durable_records ? 1 : 0) << '\t'
          << (!site.positioned                                ? ""
              : c.shape == ListShape::Distinct && site.spread ? "spread"
                                                              : "one tile")
          << std::endl;
  }
}

}  // namespace
}  // namespace velmora::app::test
