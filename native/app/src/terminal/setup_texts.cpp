/*
 * Turns the reasons a world setup was refused, or a world failed to start, into sentences in the
 * user's locale. Both entry points hand the error's variant to a small function object that
 * carries the localiser, and the overload for the alternative held picks a message key and fills
 * its named placeholders. A start failure that merely wraps a setup error is passed back to
 * setup_error_text, so the same finding reads the same at either stage.
 */
#include "setup_texts.h"

#include <string>
#include <variant>

#include "message_keys.h"
#include "query_rows.h"
#include "terminal_handlers.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using localisation::Localiser;
using sim::SetupError;

// One overload per finding, so a new kind of finding cannot compile without its text.
struct SetupErrorWords {
  // Borrowed, not owned: the visitor is built as a temporary inside the visit call and is gone
  // before the caller's localiser can be.
  const Localiser& loc;

  std::string operator()(const SetupError::UnavailableSpecies&) const {
    // The explicit copy gives this overload the same return type as the ones that fill
    // placeholders; std::visit requires one type from all of them.
    return std::string(loc.translate(keys::TERMINAL_SETUP_ERROR_UNAVAILABLE_SPECIES.key));
  }
  std::string operator()(const SetupError::DuplicateColonyId& e) const {
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_DUPLICATE_COLONY_ID.key,
                              {{"id", plain(e.id)}});
  }
  std::string operator()(const SetupError::DuplicateColonySeed& e) const {
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_DUPLICATE_COLONY_SEED.key,
                              {{"seed", plain(e.seed)}});
  }
  std::string operator()(const SetupError::TooManyRivals& e) const {
    return loc.translate_with(
        keys::TERMINAL_SETUP_ERROR_TOO_MANY_RIVALS.key,
        {{"count", loc.format_integer(e.count)}, {"maximum", loc.format_integer(e.maximum)}});
  }
  std::string operator()(const SetupError::NestSiteOutOfBounds& e) const {
    // The finding holds the map size only, so the width and height quoted to the user are looked
    // up from the size the site was checked against.
    const sim::MapDims dims = sim::map_dims(e.map_size);
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_NEST_SITE_OUT_OF_BOUNDS.key,
                              {{"x", plain(e.x)},
                               {"y", plain(e.y)},
                               {"width", loc.format_integer(dims.width)},
                               {"height", loc.format_integer(dims.height)}});
  }
  std::string operator()(const SetupError::DuplicateNestSite& e) const {
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_DUPLICATE_NEST_SITE.key,
                              {{"x", plain(e.x)}, {"y", plain(e.y)}});
  }
  std::string operator()(const SetupError::UnsupportedNestSite& e) const {
    // The depth is read from the simulation's constant, not from the finding, so the sentence
    // follows any change to NEST_DEPTH.
    return loc.translate_with(
        keys::TERMINAL_SETUP_ERROR_UNSUPPORTED_NEST_SITE.key,
        {{"x", plain(e.x)}, {"y", plain(e.y)}, {"depth", loc.format_integer(sim::NEST_DEPTH)}});
  }
  std::string operator()(const SetupError::NestSitesTooClose& e) const {
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_NEST_SITES_TOO_CLOSE.key,
                              {{"first_x", plain(e.first_x)},
                               {"first_y", plain(e.first_y)},
                               {"second_x", plain(e.second_x)},
                               {"second_y", plain(e.second_y)},
                               {"minimum", loc.format_integer(e.minimum)}});
  }
};

// One overload per kind of failed start, so a new kind cannot compile without its text.
struct StartErrorWords {
  const Localiser& loc;

  // This is the one overload that delegates: it starts a second visit, over the setup error's own
  // alternatives.
  std::string operator()(const SetupError& e) const { return setup_error_text(loc, e); }
  std::string operator()(const WorldStartError::SharedSchedulerRequired&) const {
    return std::string(loc.translate(keys::TERMINAL_SETUP_ERROR_SHARED_SCHEDULER_REQUIRED.key));
  }
  std::string operator()(const WorldStartError::NestPlacementUnresolved& e) const {
    return loc.translate_with(keys::TERMINAL_SETUP_ERROR_NEST_PLACEMENT_UNRESOLVED.key,
                              {{"x", plain(e.site.x)}, {"y", plain(e.site.y)}});
  }
  std::string operator()(const WorldStartError::PrimaryColonyMissing&) const {
    return std::string(loc.translate(keys::TERMINAL_SETUP_ERROR_PRIMARY_COLONY_MISSING.key));
  }
};

}  // namespace

std::string setup_error_text(const Localiser& localiser, const SetupError& error) {
  return std::visit(SetupErrorWords{localiser}, error.detail);
}

std::string start_error_text(const Localiser& localiser, const WorldStartError& error) {
  return std::visit(StartErrorWords{localiser}, error.detail);
}

}  // namespace velmora::app
