#include "tick/labour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

constexpr uint32_t YOUNG = 0;
constexpr uint32_t MIDDLE = 200'000;
constexpr uint32_t OLD = 400'000;

struct Worker {
  uint32_t age = YOUNG;
  float health = 1.0f;
  float bioburden = 0.0f;
  float immune_reserve = 1.0f;
};

// The queen at row 0 and the workers after her, every one a Soldier before the allocation (so
// that nothing is left over from the start), and a larva when asked.
World colony(const std::vector<Worker>& workers, bool larva) {
  auto t = TestWorld::chamber_and_shaft();
  for (uint32_t i = 0; i < workers.size(); ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3);
  if (larva) t.brood_at(100, 41, BroodStage::Larva);
  World w = t.build();
  for (size_t i = 0; i < workers.size(); ++i) {
    const size_t r = i + 1;
    w.ants.age[r] = workers[i].age;
    w.ants.health[r] = workers[i].health;
    w.ants.bioburden[r] = workers[i].bioburden;
    w.ants.immune_reserve[r] = workers[i].immune_reserve;
  }
  for (AntRole& role : w.ants.role) role = AntRole::Soldier;
  return w;
}

// One letter per ant in row order: Nurse, Builder, Forager, Soldier.
std::string roles(const World& w) {
  std::string s;
  for (AntRole r : w.ants.role) s += "NBFS"[static_cast<size_t>(r)];
  return s;
}

std::vector<Worker> many(size_t n, Worker w = {}) { return std::vector<Worker>(n, w); }

TEST(AllocateLabour, TenYoungWorkersWithALarva) {
  World w = colony(many(10), true);
  allocate_labour(w);
  EXPECT_EQ(roles(w), "NFFFFFBBNNN");
}

TEST(AllocateLabour, QuotasInThirtyTwoBitFloats) {
  const struct {
    size_t workers;
    size_t builders, soldiers;
  } cases[] = {{29, 5, 0}, {30, 5, 3}, {100, 16, 8}, {20, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workers);
    World w = colony(many(c.workers), false);
    allocate_labour(w);
    const std::string r = roles(w);
    EXPECT_EQ(r[0], 'N');
    EXPECT_EQ(std::count(r.begin(), r.end(), 'F'), static_cast<long>((c.workers + 1) / 2));
    EXPECT_EQ(std::count(r.begin(), r.end(), 'B'), static_cast<long>(c.builders));
    EXPECT_EQ(std::count(r.begin(), r.end(), 'S'), static_cast<long>(c.soldiers));
  }
}

TEST(AllocateLabour, SmallAndUnevenColonies) {
  const struct {
    const char* what;
    std::vector<Worker> workers;
    bool larva;
    std::string roles;
  } cases[] = {
      {"the queen alone", {}, true, "N"},
      {"one worker forages", many(1), true, "NF"},
      {"two young workers leave no nurse", {{YOUNG + 5}, {YOUNG}}, true, "NFB"},
      {"oldest first, then the lower row",
       {{YOUNG}, {YOUNG + 9}, {YOUNG}, {YOUNG + 9}},
       false,
       "NBFNF"},
      {"age classes where the quotas are met", {{OLD}, {OLD}, {MIDDLE}, {YOUNG}}, true, "NFFBN"},
      {"a weak old ant is neither picked nor relieved",
       {{OLD, 0.5f}, {YOUNG}, {YOUNG}, {YOUNG}},
       false,
       "NFFFB"},
      {"every worker unhealthy: only the nurses' quotas",
       {{YOUNG, 0.5f}, {YOUNG, 0.5f}, {OLD, 0.5f}},
       true,
       "NBNF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = colony(c.workers, c.larva);
    allocate_labour(w);
    EXPECT_EQ(roles(w), c.roles);
  }
}

TEST(AllocateLabour, TheNurseGuaranteeReleasesTheYoungestThatMayGo) {
  // 22 old foragers and 8 young ants: the builder and soldier quotas take all eight, leaving no
  // nurse, and the youngest soldier goes back to the larvae.
  std::vector<Worker> workers = many(22, Worker{OLD});
  for (uint32_t i = 0; i < 8; ++i) workers.push_back(Worker{100 + i * 10});
  World w = colony(workers, true);
  allocate_labour(w);
  EXPECT_EQ(roles(w).substr(23), "NSSBBBBB");

  // Only old foragers: the youngest surplus forager nurses, and the oldest surplus foragers
  // refill the builders.
  std::vector<Worker> old;
  for (uint32_t i = 0; i < 30; ++i) old.push_back(Worker{OLD + i});
  World v = colony(old, true);
  allocate_labour(v);
  EXPECT_EQ(roles(v), "NN" + std::string(24, 'F') + "BBBBB");
}

TEST(AllocateLabour, UnwellWorkersAreRelievedWithANote) {
  const Worker dirty{OLD, 1.0f, 0.7f, 1.0f};
  const Worker drained{MIDDLE, 1.0f, 0.0f, 0.2f};
  World w = colony({dirty, drained, Worker{YOUNG, 1.0f, 0.7f, 1.0f}, Worker{}}, false);
  for (uint64_t day = 1; day <= 5; ++day) {
    w.site.tick = day * 14'400 + (uint64_t{7} << 32);
    allocate_labour(w);
  }
  EXPECT_EQ(roles(w), "NNNNF");
  // The old and middle-aged ants were reassigned every day: the fifth note overwrote the first.
  for (size_t r : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(w.ants.recent_events_next[r], 1);
    EXPECT_EQ(w.ants.recent_events[r][0], (RecentEvent{RecentEventKind::Reassigned, 5 * 14'400}));
    EXPECT_EQ(w.ants.recent_events[r][3], (RecentEvent{RecentEventKind::Reassigned, 4 * 14'400}));
  }
  // The young one nursed by its age class anyway: no note.
  EXPECT_EQ(w.ants.recent_events_next[3], 0);
  EXPECT_EQ(w.ants.recent_events_next[0], 0);
}

TEST(AllocateLabour, ADeadQueensRowIsAWorker) {
  World w = colony(many(2), false);
  w.ants.despawn(w.queen);  // the last worker moves into row 0
  allocate_labour(w);
  EXPECT_EQ(roles(w), "FB");
}

}  // namespace
}  // namespace velmora::sim
