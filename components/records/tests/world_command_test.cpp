/*
 * Checks that a command's kind follows from the alternative it holds, and that each sampled kind
 * has its expected operation name.
 */
#include "world_command.h"

#include <gtest/gtest.h>

namespace velmora::records {
namespace {

// The kind is the variant index and names the operation in causal records and saves.
TEST(WorldCommand, KindsAndOperationNames) {
  // The alternatives are left at their defaults because kind() must depend on which one is held,
  // not on its fields.
  const struct {
    WorldCommand command;
    WorldCommandKind kind;
    std::string_view name;
  } cases[] = {
      {{WorldCommand::Inspect{}}, WorldCommandKind::Inspect, "inspect"},
      {{WorldCommand::RelocateEntity{}}, WorldCommandKind::RelocateEntity, "relocate_entity"},
      {{WorldCommand::SetWeather{}}, WorldCommandKind::SetWeather, "set_weather"},
      {{WorldCommand::ClearDig{}}, WorldCommandKind::ClearDig, "clear_dig"},
      {{WorldCommand::IntroduceHazard{}}, WorldCommandKind::IntroduceHazard, "introduce_hazard"},
      {{WorldCommand::PlaceUpgrade{}}, WorldCommandKind::PlaceUpgrade, "place_upgrade"},
      {{WorldCommand::ReplayScenario{}}, WorldCommandKind::ReplayScenario, "replay_scenario"},
      {{WorldCommand::ObserveWeather{}}, WorldCommandKind::ObserveWeather, "observe_weather"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command.kind(), c.kind);
    EXPECT_EQ(operation_name(c.kind), c.name);
  }
  // The last kind, ObserveWeather, has index 18, so 19 is the first value past the end and must
  // give an empty name.
  EXPECT_EQ(operation_name(static_cast<WorldCommandKind>(19)), "");
}

}  // namespace
}  // namespace velmora::records
