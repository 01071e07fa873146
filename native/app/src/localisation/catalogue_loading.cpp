// Building a Localiser from the built-in catalogue and the catalogue files of the locale
// folders. A bad folder or file costs only itself and one diagnostic line.

#include <algorithm>
#include <set>

#include "app_data_dir.h"
#include "builtin_catalogue.h"
#include "catalogue_files.h"
#include "catalogue_validation.h"
#include "fatal.h"
#include "localiser.h"
#include "os_error.h"

namespace velmora::localisation {

namespace {

constexpr std::string_view BUILTIN_CODE = "en-GB";

// "fr-FR.json" and "a.b.json" are catalogue names; ".json", "x.JSON" and "x.json.bak" are not.
bool has_json_extension(const std::string& name) {
  return name.size() > 5 && name.ends_with(".json");
}

}  // namespace

Localiser Localiser::load(std::optional<std::string_view> saved) {
  return load_from(saved, locale_folders(platform::process_env));
}

Localiser Localiser::load_from(std::optional<std::string_view> saved,
                               std::span<const std::filesystem::path> folders) {
  std::vector<LocaleCatalogue> locales;
  std::vector<std::string> diagnostics;
  locales.push_back(builtin_catalogue());
  std::set<std::string, std::less<>> accepted = {std::string(BUILTIN_CODE)};

  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
      if (ec != std::errc::no_such_file_or_directory)
        diagnostics.push_back("could not inspect locale directory " + folder.string() + ": " +
                              platform::os_error_reason(ec.value()));
      continue;
    }
    std::vector<std::filesystem::path> paths;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;  // the listing failed from here on; what was listed still counts
      const std::filesystem::path& path = it->path();
      if (has_json_extension(path.filename().string())) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.native() < b.native(); });

    for (const std::filesystem::path& path : paths) {
      const std::string shown = path.string();
      auto text = read_catalogue_text(path);
      if (!text) {
        diagnostics.push_back(shown + ": could not read catalogue: " + text.error());
        continue;
      }
      auto catalogue = parse_catalogue(*text, &locales[0]);
      if (!catalogue) {
        diagnostics.push_back(shown + ": " + catalogue.error());
        continue;
      }
      const std::string& code = catalogue->code;
      if (code == BUILTIN_CODE) continue;
      if (code == "en-XA" || code == "ar-XB") {
        diagnostics.push_back(shown + ": reserved layout-probe locale " + code + " ignored");
        continue;
      }
      if (accepted.contains(code)) {
        diagnostics.push_back(shown + ": duplicate locale " + code + " ignored");
        continue;
      }
      accepted.insert(code);
      locales.push_back(std::move(*catalogue));
    }
  }

  // Byte order of display names; stable, so equal names keep their acceptance order, and the
  // built-in catalogue stays first whatever its name.
  std::stable_sort(locales.begin() + 1, locales.end(),
                   [](const auto& a, const auto& b) { return a.display_name < b.display_name; });

  size_t current = 0;
  if (saved) {
    const auto found = std::find_if(locales.begin(), locales.end(),
                                    [&](const auto& c) { return c.code == *saved; });
    if (found != locales.end()) {
      current = static_cast<size_t>(found - locales.begin());
    } else if (*saved != BUILTIN_CODE) {
      diagnostics.push_back("saved locale " + std::string(*saved) + " is unavailable; using " +
                            std::string(BUILTIN_CODE));
    }
  }
  return Localiser(std::move(locales), std::move(diagnostics), current);
}

}  // namespace velmora::localisation
