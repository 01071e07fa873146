#include "builtin_catalogue.h"

#include "catalogue_file.h"
#include "fatal.h"

namespace velmora::localisation {

LocaleCatalogue builtin_catalogue() {
  auto file = read_catalogue_file(builtin_catalogue_document());
  if (!file) fatal("embedded en-GB catalogue is valid");
  return to_locale_catalogue(std::move(*file));
}

}  // namespace velmora::localisation
