/*
 * Checks that the message keys the program declares have text in the built-in catalogue. One test
 * walks the two key tables and compares the placeholders of each text with the declared argument
 * names; the other joins key prefixes to verbs and materials listed here.
 */
#include "message_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "localiser.h"
#include "placeholders.h"

namespace velmora::localisation {
namespace {

// Splits on single spaces: "n name" gives {n, name}, and an empty string gives an empty set. The
// names are views into args, which must outlive the set.
std::set<std::string_view> declared(std::string_view args) {
  std::set<std::string_view> names;
  while (!args.empty()) {
    const size_t space = args.find(' ');
    names.insert(args.substr(0, space));
    if (space == std::string_view::npos) break;
    args.remove_prefix(space + 1);
  }
  return names;
}

// The key exists in the built-in catalogue and its placeholders are exactly the declared names.
void expect_resolves(const Localiser& loc, std::string_view key, std::string_view args) {
  SCOPED_TRACE(std::string(key));
  const std::string_view text = loc.translate(key);
  // A key without text comes back as a view of itself, so equal pointers mean a miss, even if some
  // text happens to read like its key. ASSERT leaves only this helper, and the caller's loop goes
  // on.
  ASSERT_NE(text.data(), key.data()) << "no text for the key";
  EXPECT_EQ(placeholder_names(text), declared(args));
}

TEST(MessageKeys, EveryKeyResolvesWithItsDeclaredArguments) {
  const Localiser loc = Localiser::builtin();
  std::set<std::string_view> seen;
  for (const keys::MessageKey& k : keys::ALL_MESSAGE_KEYS) {
    EXPECT_TRUE(seen.insert(k.key).second) << "listed twice: " << k.key;
    expect_resolves(loc, k.key, k.args);
  }
  for (const keys::PluralKey& k : keys::ALL_PLURAL_KEYS) {
    // The joined key is a temporary that lives until the call ends, long enough for the pointer
    // check.
    for (const char* category : {".one", ".other"})
      expect_resolves(loc, std::string(k.stem) + category, k.args);
  }
}

TEST(MessageKeys, RunTimeKeysOfEveryVerbAndMaterialResolve) {
  const Localiser loc = Localiser::builtin();
  // These names are written out by hand, so a new verb or material is covered only once it is
  // added here.
  for (const char* verb :
       {"inspect", "follow",  "relocate",  "query",   "watch",   "unwatch", "overlay",  "mark",
        "food",    "tile",    "introduce", "weather", "upgrade", "acts",    "log",      "charts",
        "status",  "minimap", "legend",    "wiki",    "time",    "advance", "colony",   "why",
        "explain", "pin",     "unpin",     "help",    "save",    "load",    "settings", "setup"}) {
    const std::string key = std::string(keys::HELP_COMMAND_PREFIX) + verb;
    EXPECT_NE(loc.translate(key), key);
  }
  for (const char* material : {"air", "grass", "topsoil", "subsoil", "clay", "sand", "stone",
                               "tunnel", "chamber", "water"}) {
    const std::string key = std::string(keys::TILE_MATERIAL_PREFIX) + material;
    EXPECT_NE(loc.translate(key), key);
  }
}

}  // namespace
}  // namespace velmora::localisation
