/*
 * Pins the printed names of seven record enumerations as whole lists, so a renamed or reordered
 * value fails here and not in whatever reads the names. A second test covers the edge of the
 * range, where a byte has no value and no name.
 */
#include "record_enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subject_ref.h"
#include "support/all_names.h"

namespace velmora::records {
namespace {

using sim::test::all_names;
using sim::test::Names;

TEST(RecordEnumNames, EveryValuePrintsItsName) {
  // The position in each list matters as well as the spelling: Trails stands eleventh, so its
  // index is 10.
  EXPECT_EQ(
      all_names<OverlayField>(),
      (Names{"Moisture", "Temperature", "Oxygen", "CarbonDioxide", "SoilStress", "OrganicLoad",
             "MicrobialPressure", "PheromoneTrail", "PheromoneAlarm", "PheromoneNest", "Trails",
             "Activity", "TopologyDepth", "Contamination", "None"}));
  EXPECT_EQ(all_names<EventCategory>(),
            (Names{"ColonyMilestone", "WorkerEclosed", "AntDied", "QueenDied", "PredatorArrived",
                   "PredatorDeparted", "PredatorAttacked", "PredatorKilledAnt", "PredatorKilled",
                   "FoodSpoiled", "ColonyExtinct", "EcosystemExtinct", "WorldAction",
                   "CommandApplied", "CommandRejected"}));
  EXPECT_EQ(
      all_names<CommandOutcome>(),
      (Names{"Applied", "RejectedOutOfBounds", "RejectedInvalidEntity", "RejectedInvalidPlacement",
             "RejectedSequence", "RejectedInputLimit", "RejectedModeLocked", "Unsupported"}));
  EXPECT_EQ(all_names<ReplySeverity>(), (Names{"Informational", "Success", "Warning", "Error"}));
  EXPECT_EQ(all_names<SubjectKind>(),
            (Names{"Ant", "Brood", "Item", "Tile", "Colony", "Predator"}));
  EXPECT_EQ(all_names<AntClass>(), (Names{"Queen", "Nurse", "Excavator", "Forager", "Soldier",
                                          "VentilationWorker", "SanitationWorker", "CareWorker"}));
  EXPECT_EQ(all_names<SkyPhase>(), (Names{"SunRising", "SunHigh", "SunSetting", "Night"}));
}

TEST(RecordEnumNames, ByteOutsideTheEnumerationHasNoValue) {
  // SubjectKind has six values, so 5 is the last index accepted and 6 the first refused. Testing
  // both sides catches a bound that is off by one.
  EXPECT_EQ(sim::enum_from_byte<SubjectKind>(5), SubjectKind::Predator);
  EXPECT_EQ(sim::enum_from_byte<SubjectKind>(6), std::nullopt);
  // ReplySeverity ends at Error, index 3. A value forced to 4 prints as empty text.
  EXPECT_EQ(fmt_name(static_cast<ReplySeverity>(4)), "");
}

}  // namespace
}  // namespace velmora::records
