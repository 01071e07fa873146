#pragma once
// The built-in English (United Kingdom) catalogue, carried inside the program.

#include <string_view>

#include "locale_catalogue.h"

namespace velmora::localisation {

// The catalogue document as UTF-8 JSON text, embedded from en-GB.json at build time.
std::string_view builtin_catalogue_document();

// The document read and checked; the program stops if it is not a valid catalogue, which no
// input can cause.
LocaleCatalogue builtin_catalogue();

}  // namespace velmora::localisation
