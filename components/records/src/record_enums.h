#pragma once
// The enumerations the upper layers share and the simulation never reads: what the overlays
// show, how events are grouped, how a command ended, how a reply is marked and what a subject
// is. Their values reach saves and causal records, so each is a byte with fixed values.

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

// clang-format on

VELMORA_DECLARE_ENUM_NAMES(OverlayField, VELMORA_OVERLAY_FIELD)
VELMORA_DECLARE_ENUM_NAMES(EventCategory, VELMORA_EVENT_CATEGORY)
VELMORA_DECLARE_ENUM_NAMES(CommandOutcome, VELMORA_COMMAND_OUTCOME)
VELMORA_DECLARE_ENUM_NAMES(ReplySeverity, VELMORA_REPLY_SEVERITY)
VELMORA_DECLARE_ENUM_NAMES(SubjectKind, VELMORA_SUBJECT_KIND)

}  // namespace velmora::records

namespace velmora::sim {

VELMORA_ENUM_COUNT(records::OverlayField, records::OverlayField_NAMES)
VELMORA_ENUM_COUNT(records::EventCategory, records::EventCategory_NAMES)
VELMORA_ENUM_COUNT(records::CommandOutcome, records::CommandOutcome_NAMES)
VELMORA_ENUM_COUNT(records::ReplySeverity, records::ReplySeverity_NAMES)
VELMORA_ENUM_COUNT(records::SubjectKind, records::SubjectKind_NAMES)

}  // namespace velmora::sim
