/*
 * Checks the rules that turn causal records into text and order them: enumeration names and byte
 * ranges, the text of an origin, the total order on floats and the list of subjects a record
 * names. The tests build their own values and share no state, so they can run in any order.
 * Enumeration bytes pass through one helper that reduces a conversion to a bool, which lets
 * different enumerations share a table. Origins are sorted by the same text the tests check for
 * escaping, so a change to that text also changes their order.
 */
#include "causal_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/all_names.h"

namespace velmora::causality {
namespace {

using sim::test::all_names;
using sim::test::Names;

// The outcome names are fixed texts that an older save's import turns into event names, so their
// numbering and spelling are checked together.
TEST(CausalRecordEnums, OutcomeNamesInNumberOrder) {
  // The whole list is compared by position, so a name inserted in the middle moves every later
  // number and fails here. There are 54 names for the bytes 0 to 53; a name added at the end also
  // moves the bounds in BytesConvertOnlyInsideTheirRange.
  EXPECT_EQ(all_names<CausalOutcome>(), (Names{"Action",
                                               "UiTransition",
                                               "BackendOperation",
                                               "Diagnostic",
                                               "FrameSample",
                                               "CommandApplied",
                                               "CommandRejected",
                                               "TaskChanged",
                                               "RoleChanged",
                                               "BroodLaid",
                                               "BroodStageChanged",
                                               "InfectionStarted",
                                               "InfectionRecovered",
                                               "StarvationStarted",
                                               "StarvationRecovered",
                                               "FoodDiscovered",
                                               "RouteAbandoned",
                                               "Recruitment",
                                               "AlarmResponse",
                                               "BroodRelocated",
                                               "ChamberAvoided",
                                               "Ventilation",
                                               "Hygiene",
                                               "ConditionImpaired",
                                               "ConditionRecovered",
                                               "Injury",
                                               "Death",
                                               "CorpseMoved",
                                               "Collapse",
                                               "Evacuation",
                                               "QueenLayingPaused",
                                               "QueenLayingResumed",
                                               "ColonyMilestone",
                                               "Eclosion",
                                               "PredatorArrival",
                                               "PredatorDeparture",
                                               "PredatorAttack",
                                               "PredatorKilled",
                                               "ColonyExtinct",
                                               "EcosystemExtinct",
                                               "WeatherChanged",
                                               "SeasonChanged",
                                               "GranaryFull",
                                               "GranaryEmpty",
                                               "FoodSpoiled",
                                               "DehydrationStarted",
                                               "DehydrationRecovered",
                                               "WaterDiscovered",
                                               "BroodRemoved",
                                               "ItemRemoved",
                                               "ItemAppeared",
                                               "ItemMoved",
                                               "ItemQuantityChanged",
                                               "ItemClaimChanged"}));
  // The order matters beyond the names: reads of the store give records of equal seq as durable,
  // then diagnostic, then frame, and the store tests check that by sorting on the tier's number.
  EXPECT_EQ(all_names<RecordTier>(), (Names{"Durable", "Diagnostic", "Frame"}));
  EXPECT_EQ(all_names<CauseOriginKind>(), (Names{"Command", "UiControl", "Surface", "Subsystem"}));
}

// The enumeration cannot be deduced from a plain byte, so each call has to name it, as in
// converts<RecordTier>(2).
template <typename E>
bool converts(uint8_t raw) {
  return sim::enum_from_byte<E>(raw).has_value();
}

// The last valid byte of each enumeration converts and the next one does not.
TEST(CausalRecordEnums, BytesConvertOnlyInsideTheirRange) {
  // The fields hold the results of conversions already made while the table is built, not the
  // bytes themselves. A fourth tier would make byte 3 convert, so its row would fail until both of
  // its numbers went up by one.
  const struct {
    const char* name;
    bool last, past;
  } cases[] = {
      {"outcome", converts<CausalOutcome>(53), converts<CausalOutcome>(54)},
      {"stage", converts<AuditStage>(8), converts<AuditStage>(9)},
      {"severity", converts<AuditSeverity>(5), converts<AuditSeverity>(6)},
      {"tier", converts<RecordTier>(2), converts<RecordTier>(3)},
      {"source", converts<RecordSource>(6), converts<RecordSource>(7)},
      {"subject kind", converts<SubjectKind>(5), converts<SubjectKind>(6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.last);
    EXPECT_FALSE(c.past);
  }
  // A successful conversion alone does not show which enumerator came out, so one byte is also
  // checked for its value.
  EXPECT_EQ(sim::enum_from_byte<RecordSource>(4), RecordSource::Backend);
}

TEST(CauseOrigin, OriginTexts) {
  const struct {
    CauseOrigin origin;
    std::string text;
  } cases[] = {
      {CauseOrigin::command(0), "Command(0)"},
      {CauseOrigin::command(42), "Command(42)"},
      {CauseOrigin::command(UINT64_MAX), "Command(18446744073709551615)"},
      {CauseOrigin::subsystem("simulation"), "Subsystem(\"simulation\")"},
      {CauseOrigin::ui_control("say \"hi\""), "UiControl(\"say \\\"hi\\\"\")"},
      {CauseOrigin::surface("a\\b"), "Surface(\"a\\\\b\")"},
      {CauseOrigin::surface(""), "Surface(\"\")"},
      {CauseOrigin::ui_control("a\nb\tc\rd"), "UiControl(\"a\\nb\\tc\\rd\")"},
      {CauseOrigin::ui_control(std::string("\x01\x7f", 2)), "UiControl(\"\\u{1}\\u{7f}\")"},
      // U+0085 is a control character; U+00E9 is not.
      {CauseOrigin::ui_control("\xC2\x85\xC3\xA9"), "UiControl(\"\\u{85}\xC3\xA9\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(origin_text(c.origin), c.text);
  }
}

// Comparing character by character, Command(10) comes before Command(100) because ')' sorts before
// '0', and both come before Command(2) because '1' sorts before '2'. Subsystem comes before
// Surface at their third letter, 'b' against 'r'.
TEST(CauseOrigin, OrderByOriginTextPutsCommandsFirstAndComparesDigitsAsText) {
  std::vector<CauseOrigin> origins = {
      CauseOrigin::ui_control("a"),
      CauseOrigin::command(2),
      CauseOrigin::subsystem("simulation"),
      CauseOrigin::command(100),
      CauseOrigin::surface("a"),
      CauseOrigin::command(11),
      CauseOrigin::subsystem("backend"),
      CauseOrigin::command(9),
      CauseOrigin::command(10),
  };
  std::stable_sort(origins.begin(), origins.end(),
                   [](const auto& a, const auto& b) { return origin_text(a) < origin_text(b); });
  std::vector<std::string> texts;
  for (const auto& o : origins) texts.push_back(origin_text(o));
  EXPECT_EQ(texts, (std::vector<std::string>{"Command(10)", "Command(100)", "Command(11)",
                                             "Command(2)", "Command(9)", "Subsystem(\"backend\")",
                                             "Subsystem(\"simulation\")", "Surface(\"a\")",
                                             "UiControl(\"a\")"}));
}

TEST(FloatTotalOrder, AscendingChain) {
  const float pos_nan = std::numeric_limits<float>::quiet_NaN();
  // Negation flips only the sign bit, which gives the NaN that belongs below negative infinity.
  const float neg_nan = -pos_nan;
  const float inf = std::numeric_limits<float>::infinity();
  const float denorm = std::numeric_limits<float>::denorm_min();
  const float chain[] = {neg_nan, -inf, -1.0f, -denorm, -0.0f, 0.0f, denorm, 1.0f, inf, pos_nan};
  // Adding one to i, rather than taking one from the unsigned size, keeps chain[i + 1] in range:
  // ten values give nine neighbouring pairs.
  for (size_t i = 0; i + 1 < std::size(chain); ++i) {
    SCOPED_TRACE(testing::Message() << "i=" << i);
    EXPECT_TRUE(float_total_order(chain[i], chain[i + 1]) < 0);
    EXPECT_TRUE(float_total_order(chain[i + 1], chain[i]) > 0);
    // With ==, a NaN differs from itself and -0.0 equals 0.0; the total order has to give zero for
    // the first and tell the second pair apart.
    EXPECT_TRUE(float_total_order(chain[i], chain[i]) == 0);
  }
}

// Heaviest first, as the store orders factors: a NaN weight leads, and 0.0 comes before -0.0.
TEST(FloatTotalOrder, SortsWeightsHeaviestFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> weights = {-0.0f, 1.0f, inf, 0.0f, nan, -inf};
  // Asking for a result above zero reverses the ascending order. A plain a > b would make NaN
  // equivalent to every weight, which breaks the ordering std::stable_sort requires.
  std::stable_sort(weights.begin(), weights.end(),
                   [](float a, float b) { return float_total_order(a, b) > 0; });
  EXPECT_TRUE(std::isnan(weights[0]));
  EXPECT_EQ(weights[1], inf);
  EXPECT_EQ(weights[2], 1.0f);
  // The two zeros compare equal, so only the sign bit shows which came first.
  EXPECT_FALSE(std::signbit(weights[3]));
  // The sign bit alone would also accept -inf, so the value is checked with it.
  EXPECT_TRUE(std::signbit(weights[4]) && weights[4] == 0.0f);
  EXPECT_EQ(weights[5], -inf);
}

TEST(CausalRecord, SubjectsAreTheSubjectThenRelatedInStoredOrder) {
  CausalRecord record;
  // The index in the store tests lists ants, then tiles, then colonies, so a colony as the subject
  // shows that it leads the list by its role and not by sorting.
  record.subject = {SubjectKind::Colony, 1};
  record.related = {{SubjectKind::Ant, 7}, {SubjectKind::Tile, 5}};
  EXPECT_EQ(record.subjects(),
            (std::vector<SubjectRef>{
                {SubjectKind::Colony, 1}, {SubjectKind::Ant, 7}, {SubjectKind::Tile, 5}}));
}

}  // namespace
}  // namespace velmora::causality
