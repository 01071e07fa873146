#pragma once
// A habitat shared by up to five colonies. Exactly one colony is active: it is held merged with
// the shared site as a World. The others are dormant Colony records, which carry every colony
// field and no site. Between ticks the session keeps the dormant records; an Ecosystem gathers
// the site and every record only while a step, a construction, a founding or an offline
// catch-up runs. Records are moved between owners, never copied.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ecosystem/ecosystem_scratch.h"
#include "encoding/compact.h"
#include "result.h"
#include "tick/offline.h"
#include "world/world.h"

namespace velmora::sim {

// The active colony and at most four dormant ones.
inline constexpr size_t MAX_COLONIES = 5;

// The dormant colonies of a shared site between ticks, kept beside the active World.
struct EcosystemSession {
  uint8_t marker = 1;  // 1 in every session the system creates; nothing reads it
  std::vector<Colony> dormant_colonies;
  uint64_t contact_count = 0;  // the last Ecosystem's rival_contacts
  // Buffers of the next step; not part of the session's state.
  EcosystemScratch scratch;

  // The session's bytes (snapshot/session_codec.h), or a text beginning "ecosystem session
  // encode failed: ", a guard that a well-formed session never meets. Changes nothing.
  Result<std::vector<uint8_t>, std::string> encode() const;
  // A session from its bytes, or a text beginning "ecosystem session decode failed: ": a value
  // that does not decode, more than four dormant colonies, a colony id given twice, or a colony
  // whose shape the tick cannot use. Decoded colonies have unreached navigation grids, which
  // the caller rebuilds against the site, and empty event logs.
  static Result<EcosystemSession, std::string> decode(std::span<const uint8_t> bytes);
  // The same for the next `length` bytes of a reader's input (length <= in.remaining()), read as
  // they arrive when the reader reads a window; the reader then moves past them.
  static Result<EcosystemSession, std::string> decode(CompactReader& in, size_t length);
};

// The values a daughter colony takes from the queen alate that founds it.
struct Foundress {
  float boldness = 0.0f;  // clamped to 0..1 when applied
  int32_t lineage = 0;    // 0 becomes 1
};

// A refused founding: the active World, exactly as it was given, and why.
struct AddColonyRefusal {
  World world;
  std::string message;
};

// A colony taken out of an ecosystem as the active World, and the rest as a new session.
struct TakenColony {
  World world;
  EcosystemSession session;
};

struct Ecosystem {
  SharedSite site;
  // Every colony taking part, in processing order; the scheduler keeps it sorted by id.
  std::vector<Colony> colonies;
  // Ant contacts between rival colonies in the last multi-colony step.
  uint64_t rival_contacts = 0;
  // Buffers of the passes; not part of the state.
  EcosystemScratch scratch;

  // Appends the record at the end; the five-colony limit is the founding's to enforce.
  static void push_colony(std::vector<Colony>& colonies, Colony colony);

  // Gathers the active World's site and colony with the session's dormant colonies (appended
  // last, the list otherwise in its order), the contact count and the buffers: the inverse of
  // `restore_active`. The session keeps no colony until it is restored.
  static Ecosystem take_session(EcosystemSession& session, World world);

  // Takes the colony with the given id out of the list and returns it assembled with the site;
  // the others, in their order, replace the session's dormant list, and the session takes the
  // contact count. Every caller restores a colony it put in the list, so an unknown id is an
  // internal fault and stops the program.
  static World restore_active(EcosystemSession& session, Ecosystem ecosystem, uint32_t colony_id);

  // Founds a colony with its nest at (x, y) on the active World's site and files it, dormant,
  // in the id order of the list; the active World comes back unchanged but for the new nest
  // and food on the site. An established colony also gets its starter brood and workers. A
  // site that breaks the nest rules, a sixth colony or a taken id is refused: the World comes
  // back untouched with the message, and neither the list nor the site changes.
  static Result<World, AddColonyRefusal> add_colony(std::vector<Colony>& dormant, World world,
                                                    uint32_t id, uint64_t seed, uint16_t x,
                                                    uint16_t y, bool established,
                                                    std::optional<Foundress> foundress);
  // The same over a session's dormant list.
  static Result<World, AddColonyRefusal> add_colony(EcosystemSession& session, World world,
                                                    uint32_t id, uint64_t seed, uint16_t x,
                                                    uint16_t y, bool established,
                                                    std::optional<Foundress> foundress);

  // The first colony with the id as the active World, the rest (in order) dormant in a new
  // session; an unknown id gives the ecosystem back untouched.
  static Result<TakenColony, Ecosystem> take_colony(Ecosystem ecosystem, uint32_t id);
  // Drops corpses that have lain 28,800 ticks or more and that no ant carries, and renumbers
  // the carriers' references to the rows that remain.
  static void prune_site_entities(Ecosystem& ecosystem);
  // Every colony's end-of-tick upkeep against what it held when the step began (`starts`,
  // sorted by id; a colony missing there had no ants and keeps its own granary as the mark).
  static Ecosystem finish_colonies(Ecosystem ecosystem, std::span<const ColonyStart> starts,
                                   bool extinct);
  // The same given the count of the site's open regions, and in time away with a record of
  // each colony's ants (in list order) that brings their ages and records up to date.
  static Ecosystem finish_colonies(Ecosystem ecosystem, std::span<const ColonyStart> starts,
                                   bool extinct, size_t open_regions,
                                   std::span<OfflineAnts> offline_ants);
  // Sorts the list by id, then moves any ant beyond the fourth on a tile, counted over all
  // colonies, to the nearest uncrowded standable tile.
  static void sort_colonies(Ecosystem& ecosystem);
  // Every colony id of the site, ascending.
  static std::vector<uint32_t> colony_ids(std::span<const Colony> dormant, uint32_t active_id);
  // Makes the colony with the id active; the previous one goes last in the dormant list. An
  // unknown id gives the previous World back as the failure, the list as it was.
  static Result<World, World> switch_active(EcosystemSession& session, World world, uint32_t id);

  // One tick of the whole site: the active World and the session's dormant colonies advance
  // together, and the active colony comes back as the World.
  static World advance(EcosystemSession& session, World world);
  // One tick of the site: one colony takes the single-colony step, any other number the
  // multi-colony step.
  static Ecosystem step(Ecosystem ecosystem);
  static Ecosystem step_multi(Ecosystem ecosystem);
  // Replays the whole hours in `elapsed_ms` for every colony of the site, the environment once
  // per hour, and shares out the site's surface food among the foragers at the end. A time that
  // is not a positive number, or shorter than an hour, changes nothing.
  static std::pair<World, OfflineReport> catch_up_offline(
      EcosystemSession& session, World world, double elapsed_ms,
      OfflineGridWork grids = OfflineGridWork::InTheLastHour);
};

// The site's own passes of a multi-colony step, each over the list sorted by id.
// Ants of rival colonies within one tile of each other fight.
void run_rival_contacts(Ecosystem& ecosystem);
// Predators arrive near a colony drawn at random, meet the guards of every colony, age, and
// hunt the surface ants of any colony.
void run_shared_predators(Ecosystem& ecosystem);
// Brood beyond eight on a tile, counted over all colonies, and food beyond three move to nearby
// free tiles.
void relieve_site_crowding(Ecosystem& ecosystem);

// Sorts a colony list by id, ascending and stable, in place: a list holds at most a handful of
// colonies, and unlike std::stable_sort this asks for no buffer on every tick.
void sort_by_colony_id(std::span<Colony> colonies);

// Announces a change of weather, then of season, to every record of the list in list order.
void push_weather_season_events(std::span<Colony> colonies, uint64_t tick, Weather weather_before,
                                Weather weather_after, Season season_before, Season season_after);

// Alarm a predator strike or a fight with a rival leaves at the tile, at most.
inline constexpr float ALARM_MARK = 8.0f;

}  // namespace velmora::sim
