#pragma once
// The texts a query answer is made of: one line per listed ant, brood, predator or item, the
// group, colony and lineage lines, the energy chart, the two counts and the reply of a non-ant
// family. The setup view's rival lines and the status view's class breakdown reuse them.
//
// Every formatter only turns rows into text; which rows arrive, and in which order, is the
// query's business. Bodies of several lines are joined with one line feed and have none after
// the last line. Ids, colony and lineage numbers and tile coordinates are plain digits; counts,
// ages and hit points are grouped by the locale.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/enums.h"
#include "frame_snapshot.h"
#include "localiser.h"
#include "message_keys.h"
#include "setup/world_setup.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// The label texts of the frame's enumerations. A value outside a table (no frame carries one)
// reads as the absent text.
std::string_view ant_class_text(const localisation::Localiser& localiser, records::AntClass c);
std::string_view ant_role_text(const localisation::Localiser& localiser, sim::AntRole role);
std::string_view activity_text(const localisation::Localiser& localiser, sim::Activity activity);
std::string_view predator_kind_text(const localisation::Localiser& localiser,
                                    sim::PredatorKind kind);
std::string_view brood_stage_text(const localisation::Localiser& localiser, sim::BroodStage stage);
std::string_view item_kind_text(const localisation::Localiser& localiser, sim::ItemKind kind);
std::string_view yes_no_text(const localisation::Localiser& localiser, bool yes);

// A 0..1 fraction as a whole percentage: the value widened to double before the multiplication,
// so 0.165f (16.5000006...) shows 17 where a 32-bit product would round to 16.
std::string format_percent(const localisation::Localiser& localiser, float fraction);

// The first `limit` rows, one line each.
std::string format_ant_rows(std::span<const records::AntView> ants, size_t limit,
                            const localisation::Localiser& localiser);
std::string format_brood_rows(std::span<const records::BroodRow> brood, size_t limit,
                              const localisation::Localiser& localiser);
std::string format_predator_rows(std::span<const records::PredatorRow> predators, size_t limit,
                                 const localisation::Localiser& localiser);
std::string format_item_rows(std::span<const records::ItemRow> items, size_t limit,
                             const localisation::Localiser& localiser);

// Group counts keyed by label text. The map orders labels byte by byte, which is the order the
// group lines take.
using GroupCounts = std::map<std::string, uint64_t>;

// "{label}: {count}" per label, in the map's order.
std::string format_group_count_rows(const GroupCounts& groups,
                                    const localisation::Localiser& localiser);

// The ants a count or chart reads: a frame's rows in place, or the rows a query picked from one,
// by address, so that counting a large pick copies no row.
class AntRows {
 public:
  AntRows() = default;
  template <class Rows>
  requires std::convertible_to<const Rows&, std::span<const records::AntView>> AntRows(
      const Rows& rows)
      : rows_(rows) {}
  explicit AntRows(std::span<const records::AntView* const> picked)
      : picked_(picked), by_address_(true) {}

  size_t size() const { return by_address_ ? picked_.size() : rows_.size(); }
  const records::AntView& operator[](size_t i) const {
    return by_address_ ? *picked_[i] : rows_[i];
  }

 private:
  std::span<const records::AntView> rows_;
  std::span<const records::AntView* const> picked_;
  bool by_address_ = false;
};

// Ants counted per translated role or class text: two values sharing a text share a line.
std::string group_ants_by_role(AntRows ants, const localisation::Localiser& localiser);
std::string group_ants_by_class(AntRows ants, const localisation::Localiser& localiser);

// Ants counted per colony or lineage number, in ascending numeric order (9 before 10).
std::string group_ants_by_colony(AntRows ants, const localisation::Localiser& localiser);
std::string group_ants_by_lineage(AntRows ants, const localisation::Localiser& localiser);

// Five lines "0-19%: n" to "80-99%: n" over the ants' energy; always five, zeros included.
std::string energy_distribution(AntRows ants, const localisation::Localiser& localiser);

// "{count} ant(s) match(es)".
std::string ant_count_text(uint64_t count, const localisation::Localiser& localiser);
// "{count} {subject} entry matches" / "entries match", the subject translated from its key.
std::string entity_count_text(uint64_t count, localisation::keys::MessageKey subject,
                              const localisation::Localiser& localiser);

// The reply of a brood, predator, food, corpse or item query: the body under the family title,
// or the no-matches texts naming the family's subject when the body is empty.
records::TerminalReply finish_query_reply(const command::TerminalCommand& command, std::string body,
                                          localisation::keys::MessageKey title,
                                          localisation::keys::MessageKey subject,
                                          const localisation::Localiser& localiser);

// One line per rival of a world setup, in list order, numbered from 0.
std::vector<std::string> format_rival_item(std::span<const sim::ColonySetup> rivals,
                                           const localisation::Localiser& localiser);

// A count as plain digits, with no grouping, for canonical texts and table cells.
inline std::string plain(uint64_t n) { return std::to_string(n); }

}  // namespace velmora::app
