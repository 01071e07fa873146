/*
 * Tests format_world_event, which turns an EventView into one line of English or into nothing. The
 * category chooses the sentence, and for milestones and world actions the code then chooses the
 * wording. Subject, role, colony and predator fields fill in details, and mostly drop out or fall
 * back to a general word when absent. The small builders below set only the fields a case needs,
 * so whatever is left at its default is part of what is tested.
 */
#include "world_event_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/enums.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::EventCategory;
using records::EventView;
using records::SubjectKind;
using sim::DeathCause;
using sim::WorldEventKind;
using testing_support::builtin;

EventView event_of(EventCategory category, WorldEventKind kind) {
  EventView e;
  e.category = category;
  e.code = static_cast<uint16_t>(kind);
  return e;
}

// The role is a raw byte, so that cases can pass values with no matching role. Without a subject
// the field is left unset, and the line then has no ant number.
EventView ant_died(std::optional<uint64_t> subject, uint8_t role, std::optional<uint32_t> colony,
                   DeathCause cause) {
  EventView e = event_of(EventCategory::AntDied, WorldEventKind::AntDied);
  if (subject) e.subject = records::SubjectRef{SubjectKind::Ant, *subject};
  e.ant_role = role;
  e.colony_id = colony;
  e.cause = cause;
  return e;
}

// The kind stays PredatorArrived even for departures and kills: these lines follow the category,
// so the code does not matter.
EventView predator(EventCategory category, uint8_t kind, std::optional<uint32_t> id) {
  EventView e = event_of(category, WorldEventKind::PredatorArrived);
  e.predator_kind = kind;
  e.predator_id = id;
  return e;
}

// Works on its own copy and returns it, which lets the calls be nested inside the case table.
EventView with_colony(EventView e, std::optional<uint32_t> colony) {
  e.colony_id = colony;
  return e;
}

// Subject 1 has zero in its upper half, so it prints as "0:1".
EventView queen_died(DeathCause cause) {
  EventView e = event_of(EventCategory::QueenDied, WorldEventKind::QueenDied);
  e.subject = records::SubjectRef{SubjectKind::Ant, 1};
  e.cause = cause;
  return e;
}

// An ant number holds two 32-bit halves: 3 in the upper and 17 in the lower print as "3:17".
constexpr uint64_t ANT_3_17 = (uint64_t{3} << 32) | 17;
constexpr uint8_t NONE = records::FRAME_NONE_BYTE;

// Unknown values get a general word: a missing role or role 4 gives "worker", a missing predator
// kind or kind 3 gives "predator". A missing colony is left out for ants and seasons, but spoiled
// food then names colony 0. The loss of the ecosystem ignores the colony it is given. For the
// queen, None, Eclosion and SoldierDefense all read as an unknown cause.
TEST(FormatWorldEvent, LinesOfEachShape) {
  const struct {
    const char* name;
    EventView event;
    const char* line;
  } cases[] = {
      {"ant died", ant_died(ANT_3_17, 2, 2, DeathCause::Starvation),
       "Forager ant 3:17 in colony 2 died from starvation"},
      {"ant died, bare", ant_died(std::nullopt, NONE, std::nullopt, DeathCause::Starvation),
       "worker ant died from starvation"},
      {"soldier shows as guard", ant_died(ANT_3_17, 3, std::nullopt, DeathCause::OldAge),
       "Guard ant 3:17 died from old age"},
      {"role past the table", ant_died(ANT_3_17, 4, std::nullopt, DeathCause::Flooding),
       "worker ant 3:17 died from tunnel flooding"},
      {"queen, no cause", queen_died(DeathCause::None),
       "The queen ant 0:1 died from an unknown cause"},
      {"queen, eclosion", queen_died(DeathCause::Eclosion),
       "The queen ant 0:1 died from an unknown cause"},
      {"queen, soldier defence", queen_died(DeathCause::SoldierDefense),
       "The queen ant 0:1 died from an unknown cause"},
      {"predator with id", predator(EventCategory::PredatorArrived, 1, 5),
       "wolf spider #5 arrived on the surface"},
      {"predator without id", predator(EventCategory::PredatorArrived, 1, std::nullopt),
       "wolf spider arrived on the surface"},
      {"no predator kind", predator(EventCategory::PredatorArrived, NONE, std::nullopt),
       "predator arrived on the surface"},
      {"predator kind past the table", predator(EventCategory::PredatorDeparted, 3, 9),
       "predator #9 left the surface"},
      {"predator killed", predator(EventCategory::PredatorKilled, 2, 4),
       "defending guards killed green woodpecker #4"},
      {"food spoiled, no colony", event_of(EventCategory::FoodSpoiled, WorldEventKind::FoodSpoiled),
       "damp spoiled food in colony 0's granary"},
      {"colony lost",
       with_colony(event_of(EventCategory::ColonyExtinct, WorldEventKind::ColonyExtinct), 7),
       "colony 7 was lost"},
      {"ecosystem lost",
       with_colony(event_of(EventCategory::EcosystemExtinct, WorldEventKind::EcosystemExtinct), 7),
       "the final colony was lost"},
      {"season of a colony",
       with_colony(event_of(EventCategory::ColonyMilestone, WorldEventKind::SeasonWinter), 1),
       "winter begins in colony 1"},
      {"season, no colony", event_of(EventCategory::ColonyMilestone, WorldEventKind::SeasonWinter),
       "winter begins"},
      {"world action", event_of(EventCategory::WorldAction, WorldEventKind::HoneydewProduced),
       "an aphid herd produced honeydew"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_world_event(c.event, builtin()), std::optional<std::string>(c.line));
  }
}

TEST(FormatWorldEvent, AttacksNameThePredatorAndTheAnt) {
  EventView e = ant_died(ANT_3_17, 0, 2, DeathCause::PredatorAttack);
  // From here only the category changes while the code remains AntDied, so the three different
  // sentences show that the category decides. The eclosion line also ignores the predator fields
  // that are still set.
  e.category = EventCategory::PredatorAttacked;
  e.predator_kind = 0;
  e.predator_id = 12;
  EXPECT_EQ(format_world_event(e, builtin()),
            "ground beetle #12 attacked Nurse ant 3:17 in colony 2");
  e.category = EventCategory::PredatorKilledAnt;
  EXPECT_EQ(format_world_event(e, builtin()),
            "ground beetle #12 killed Nurse ant 3:17 in colony 2");
  e.category = EventCategory::WorkerEclosed;
  EXPECT_EQ(format_world_event(e, builtin()), "Nurse ant 3:17 in colony 2 eclosed");
}

TEST(FormatWorldEvent, EveryMilestoneAndWorldActionKindHasItsOwnLine) {
  // A kind the table misses would show the raw key or no line at all.
  for (uint16_t code = 0; code < sim::enum_count<WorldEventKind>; ++code) {
    const auto kind = static_cast<WorldEventKind>(code);
    // Codes 18 to 27 and QueenDied are reported through categories of their own, so as milestones
    // they must give no line. The bounds here and the 40 below are plain enum numbers: inserting a
    // kind earlier in the enum shifts them, and they must be moved with it.
    const bool own_category = (code >= 18 && code <= 27) || kind == WorldEventKind::QueenDied;
    const EventCategory category =
        code >= 40 ? EventCategory::WorldAction : EventCategory::ColonyMilestone;
    SCOPED_TRACE(testing::Message() << "code=" << code);
    const auto line = format_world_event(event_of(category, kind), builtin());
    if (own_category) {
      EXPECT_EQ(line, std::nullopt);
    } else {
      // The checks below dereference the line, so an empty one has to stop the test here; later
      // codes are then not tried.
      ASSERT_TRUE(line.has_value());
      // A raw key has dots and no spaces, a sentence the reverse. Wording that contains a full
      // stop would therefore fail as well.
      EXPECT_EQ(line->find('.'), std::string::npos) << *line;
      EXPECT_NE(line->find(' '), std::string::npos) << *line;
    }
  }
}

TEST(FormatWorldEvent, NoLineForNoticesOrUnknownKinds) {
  EventView past_table = event_of(EventCategory::ColonyMilestone, WorldEventKind::FirstEgg);
  // Code 47 must have no line, so a new kind that takes this number needs a higher one here. 65535
  // is the largest value the field can hold and must not reach beyond the table either.
  past_table.code = 47;
  EventView far_past = past_table;
  far_past.code = 65535;
  EventView action_past = past_table;
  action_past.category = EventCategory::WorldAction;
  // Command notices give no line whatever their code, even one that is a valid event kind, as
  // here.
  EventView applied = event_of(EventCategory::CommandApplied, WorldEventKind::FirstEgg);
  EventView rejected = event_of(EventCategory::CommandRejected, WorldEventKind::FirstEgg);
  rejected.code = 4;
  for (const EventView& e : {past_table, far_past, action_past, applied, rejected}) {
    SCOPED_TRACE(testing::Message() << "code=" << e.code);
    EXPECT_EQ(format_world_event(e, builtin()), std::nullopt);
  }
}

}  // namespace
}  // namespace velmora::app
