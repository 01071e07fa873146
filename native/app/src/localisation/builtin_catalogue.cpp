/*
 * Runs the embedded document through parse_catalogue and moves the result out; a failed parse ends
 * in fatal.
 */
#include "builtin_catalogue.h"

#include "catalogue_validation.h"
#include "fatal.h"

namespace velmora::localisation {

LocaleCatalogue builtin_catalogue() {
  auto catalogue = parse_catalogue(builtin_catalogue_document(), nullptr);
  if (!catalogue) fatal("embedded en-GB catalogue is valid");
  return std::move(*catalogue);
}

}  // namespace velmora::localisation
