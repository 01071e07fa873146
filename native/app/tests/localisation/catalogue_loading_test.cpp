/*
 * Runs catalogue loading on real files in temporary folders and checks which locales are accepted,
 * in what order, and what the diagnostics say. The fixture gives each test its own root with
 * folders a and b. Tests first write files, often made from the built-in document, and then call
 * load, which passes a before b to Localiser::load_from. The returned Localiser holds the locale
 * list, the selected index and the diagnostics. The last test needs no files and passes its own
 * lookup function to locale_folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "builtin_catalogue.h"
#include "catalogue_files.h"
#include "localiser.h"

namespace velmora::localisation {
namespace {

namespace fs = std::filesystem;

// The built-in document with another locale code and display name: a valid catalogue file.
std::string catalogue_text(const std::string& code, const std::string& display_name) {
  std::string text(builtin_catalogue_document());
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "not in the document: " << from;
    text.replace(at, from.size(), to);
  };
  replace("\"locale\": \"en-GB\"", "\"locale\": \"" + code + "\"");
  replace("\"display_name\": \"English (United Kingdom)\"",
          "\"display_name\": \"" + display_name + "\"");
  return text;
}

class CatalogueLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running at the same time apart. The
    // root is still cleared first, because a process id can be reused after a run that ended
    // before TearDown.
    root_ = fs::temp_directory_path() /
            ("velmora-locales-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path folder(const char* name) const { return root_ / name; }
  void write(const char* dir, const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test goes on to load it. Binary mode keeps the bytes as given.
    std::ofstream(root_ / dir / name, std::ios::binary) << text;
  }
  Localiser load(std::optional<std::string_view> saved) const {
    const std::vector<fs::path> folders = {folder("a"), folder("b")};
    return Localiser::load_from(saved, folders);
  }
  std::string path(const char* dir, const char* name) const {
    return (root_ / dir / name).string();
  }

  fs::path root_;
};

std::vector<std::string> codes(const Localiser& loc) {
  std::vector<std::string> out;
  for (const LocaleCatalogue& c : loc.locales()) out.push_back(c.code);
  return out;
}

TEST_F(CatalogueLoading, NoFoldersGiveTheBuiltInCatalogueAlone) {
  // A folder that does not exist leaves no diagnostic, unlike a path that exists but is not a
  // folder.
  const std::vector<fs::path> none = {root_ / "missing", root_ / "also-missing"};
  const Localiser loc = Localiser::load_from(std::nullopt, none);
  EXPECT_EQ(codes(loc), std::vector<std::string>{"en-GB"});
  EXPECT_TRUE(loc.diagnostics().empty());
  EXPECT_EQ(loc.current(), 0u);
}

TEST_F(CatalogueLoading, SortsByDisplayNameAndSelectsTheSavedCode) {
  // The literal is split after \xA7 because a hex escape takes in as many hex digits as follow,
  // and the "a" of "ais" is one.
  write("a", "fr-FR.json",
        catalogue_text("fr-FR",
                       "Fran\xC3\xA7"
                       "ais"));
  write("a", "de-DE.json", catalogue_text("de-DE", "Deutsch"));
  const Localiser loc = load("fr-FR");
  // The built-in catalogue stays at index 0 although "Deutsch" sorts before "English"; the name
  // order applies to the catalogues after it.
  EXPECT_EQ(codes(loc), (std::vector<std::string>{"en-GB", "de-DE", "fr-FR"}));
  EXPECT_EQ(loc.current(), 2u);
  EXPECT_TRUE(loc.diagnostics().empty());
  EXPECT_EQ(load(std::nullopt).current(), 0u);
}

TEST_F(CatalogueLoading, FirstFileOfACodeWinsAcrossAndWithinFolders) {
  // b-de.json is written first yet loses to a-de.json, because files in a folder are taken in name
  // order, not creation order.
  write("a", "b-de.json", catalogue_text("de-DE", "Deutsch B"));
  write("a", "a-de.json", catalogue_text("de-DE", "Deutsch A"));
  write("b", "de.json", catalogue_text("de-DE", "Deutsch C"));
  const Localiser loc = load(std::nullopt);
  ASSERT_EQ(loc.locales().size(), 2u);
  EXPECT_EQ(loc.locales()[1].display_name, "Deutsch A");
  EXPECT_EQ(loc.diagnostics(),
            (std::vector<std::string>{path("a", "b-de.json") + ": duplicate locale de-DE ignored",
                                      path("b", "de.json") + ": duplicate locale de-DE ignored"}));
}

TEST_F(CatalogueLoading, ReservedCodes) {
  write("a", "en.json", catalogue_text("en-GB", "English again"));
  write("a", "xa.json", catalogue_text("en-XA", "Probe"));
  write("a", "xb.json", catalogue_text("ar-XB", "Probe"));
  const Localiser loc = load("en-GB");
  EXPECT_EQ(codes(loc), std::vector<std::string>{"en-GB"});
  // The file with the built-in code is dropped silently, while the two probe codes each leave a
  // diagnostic.
  EXPECT_EQ(loc.diagnostics(),
            (std::vector<std::string>{
                path("a", "xa.json") + ": reserved layout-probe locale en-XA ignored",
                path("a", "xb.json") + ": reserved layout-probe locale ar-XB ignored"}));
}

TEST_F(CatalogueLoading, NamesFilesAndReadFailures) {
  // These four names are passed over without a diagnostic: the name must end in lower-case .json
  // and have something before it.
  write("a", "notes.txt", "x");
  write("a", "x.JSON", "x");
  write("a", ".json", "x");
  write("a", "fr-FR.json.bak", "x");
  fs::create_directories(folder("a") / "y.json");
  // The byte 0xFF cannot occur in UTF-8. It is reported as a read failure and not as invalid JSON,
  // so the encoding is checked before parsing.
  write("a", "bad-utf8.json", "\"\xFF\"");
  write("a", "broken.json", "{}");
  write("b", "a.b.json", catalogue_text("it-IT", "Italiano"));
  const Localiser loc = load("xx-YY");
  EXPECT_EQ(codes(loc), (std::vector<std::string>{"en-GB", "it-IT"}));
  EXPECT_EQ(loc.current(), 0u);
  // File diagnostics follow the name order of the files, and the note on the saved locale comes
  // after them.
  EXPECT_EQ(loc.diagnostics(),
            (std::vector<std::string>{
                path("a", "bad-utf8.json") +
                    ": could not read catalogue: stream did not contain valid UTF-8",
                path("a", "broken.json") +
                    ": invalid JSON/schema: missing member \"schema\" in catalogue at line 1, "
                    "column 1",
                path("a", "y.json") + ": could not read catalogue: Is a directory (os error 21)",
                "saved locale xx-YY is unavailable; using en-GB"}));
}

TEST_F(CatalogueLoading, EqualDisplayNamesKeepAcceptanceOrder) {
  // pt-PT comes before pt-BR because 1.json is accepted before 2.json; breaking the tie by code
  // would swap them.
  write("a", "1.json", catalogue_text("pt-PT", "Same"));
  write("a", "2.json", catalogue_text("pt-BR", "Same"));
  write("a", "0.json", catalogue_text("nl-NL", "Nederlands"));
  EXPECT_EQ(codes(load(std::nullopt)),
            (std::vector<std::string>{"en-GB", "nl-NL", "pt-PT", "pt-BR"}));
}

TEST_F(CatalogueLoading, UnlistableFolderAndOversizedFileAreSkipped) {
  write("a", "not-a-folder", "x");
  std::string big = catalogue_text("fi-FI", "Suomi");
  // The original text is not empty, so adding this many spaces takes the file past the limit
  // whatever the length of the built-in document.
  big.insert(big.size() - 2, std::string(MAX_CATALOGUE_FILE_BYTES, ' '));
  write("b", "big.json", big);
  const std::vector<fs::path> folders = {folder("a") / "not-a-folder", folder("b")};
  const Localiser loc = Localiser::load_from(std::nullopt, folders);
  EXPECT_EQ(codes(loc), std::vector<std::string>{"en-GB"});
  EXPECT_EQ(loc.diagnostics(),
            (std::vector<std::string>{
                "could not inspect locale directory " + (folder("a") / "not-a-folder").string() +
                    ": Not a directory (os error 20)",
                path("b", "big.json") + ": could not read catalogue: file is larger than 16 MiB"}));
}

TEST_F(CatalogueLoading, FifoIsRefusedWithoutBlocking) {
  const fs::path fifo = folder("a") / "pipe.json";
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // loader that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Localiser loc = load(std::nullopt);
  EXPECT_EQ(
      loc.diagnostics(),
      std::vector<std::string>{fifo.string() + ": could not read catalogue: not a regular file"});
}

TEST(LocaleFolders, BesideTheExecutableThenInTheAppDataFolder) {
  // This lookup answers LOCALAPPDATA and nothing else. When even that has no value, as in the last
  // check, the second folder is left out and one remains.
  const auto folders = locale_folders([](std::string_view name) -> std::optional<std::string> {
    if (name == "LOCALAPPDATA") return "/data";
    return std::nullopt;
  });
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].filename(), "locales");
  EXPECT_EQ(folders[1], fs::path("/data/Velmora/locales"));
  EXPECT_EQ(locale_folders([](std::string_view) { return std::optional<std::string>(); }).size(),
            1u);
}

}  // namespace
}  // namespace velmora::localisation
