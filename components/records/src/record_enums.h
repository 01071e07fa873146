#pragma once
// The enumerations the upper layers share and the simulation never reads: what the overlays
// show, how events are grouped, how a command ended, how a reply is marked, what a subject is,
// what an ant is shown as and where the sun stands. Their values reach saves and causal records, so
// each is a byte with fixed values.

#include <cstdint>

#include "core/enum_names.h"

namespace velmora::records {

// clang-format off
#define VELMORA_OVERLAY_FIELD(X)                                                                  \
  X(Moisture) X(Temperature) X(Oxygen) X(CarbonDioxide) X(SoilStress) X(OrganicLoad)              \
  X(MicrobialPressure) X(PheromoneTrail) X(PheromoneAlarm) X(PheromoneNest) X(Trails)             \
  X(Activity) X(TopologyDepth) X(Contamination) X(None)

#define VELMORA_EVENT_CATEGORY(X)                                                                 \
  X(ColonyMilestone) X(WorkerEclosed) X(AntDied) X(QueenDied) X(PredatorArrived)                  \
  X(PredatorDeparted) X(PredatorAttacked) X(PredatorKilledAnt) X(PredatorKilled)                  \
  X(FoodSpoiled) X(ColonyExtinct) X(EcosystemExtinct) X(WorldAction) X(CommandApplied)            \
  X(CommandRejected)

#define VELMORA_COMMAND_OUTCOME(X)                                                                \
  X(Applied) X(RejectedOutOfBounds) X(RejectedInvalidEntity) X(RejectedInvalidPlacement)          \
  X(RejectedSequence) X(RejectedInputLimit) X(RejectedModeLocked) X(Unsupported)

#define VELMORA_REPLY_SEVERITY(X) X(Informational) X(Success) X(Warning) X(Error)

#define VELMORA_SUBJECT_KIND(X) X(Ant) X(Brood) X(Item) X(Tile) X(Colony) X(Predator)

#define VELMORA_ANT_CLASS(X)                                                                      \
  X(Queen) X(Nurse) X(Excavator) X(Forager) X(Soldier) X(VentilationWorker) X(SanitationWorker)   \
  X(CareWorker)

#define VELMORA_SKY_PHASE(X) X(SunRising) X(SunHigh) X(SunSetting) X(Night)

// clang-format on

VELMORA_DECLARE_ENUM_NAMES(OverlayField, VELMORA_OVERLAY_FIELD)
VELMORA_DECLARE_ENUM_NAMES(EventCategory, VELMORA_EVENT_CATEGORY)
VELMORA_DECLARE_ENUM_NAMES(CommandOutcome, VELMORA_COMMAND_OUTCOME)
VELMORA_DECLARE_ENUM_NAMES(ReplySeverity, VELMORA_REPLY_SEVERITY)
VELMORA_DECLARE_ENUM_NAMES(SubjectKind, VELMORA_SUBJECT_KIND)
VELMORA_DECLARE_ENUM_NAMES(AntClass, VELMORA_ANT_CLASS)
VELMORA_DECLARE_ENUM_NAMES(SkyPhase, VELMORA_SKY_PHASE)

}  // namespace velmora::records

namespace velmora::sim {

VELMORA_ENUM_COUNT(records::OverlayField, records::OverlayField_NAMES)
VELMORA_ENUM_COUNT(records::EventCategory, records::EventCategory_NAMES)
VELMORA_ENUM_COUNT(records::CommandOutcome, records::CommandOutcome_NAMES)
VELMORA_ENUM_COUNT(records::ReplySeverity, records::ReplySeverity_NAMES)
VELMORA_ENUM_COUNT(records::SubjectKind, records::SubjectKind_NAMES)
VELMORA_ENUM_COUNT(records::AntClass, records::AntClass_NAMES)
VELMORA_ENUM_COUNT(records::SkyPhase, records::SkyPhase_NAMES)

}  // namespace velmora::sim
