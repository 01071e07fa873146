/*
 * Drives save and load commands through run_persistence_command and checks the reply, the runner's
 * backend log, its in-memory save cache and the files in the save folder. The fixture holds the
 * terminal's state and lends it to the handler, while a Runner is the session being saved or
 * replaced. A load looks in the cache before the folder, so a test damages a save by overwriting
 * its cache entry, or its file once the cache has no copy. For refused loads, failed_load compares
 * the session, the notebook and the numbering before and after the call.
 */
#include "persistence_command.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../persistence/envelope_fixtures.h"
#include "../runtime/runner_fixtures.h"
#include "../terminal/view_test_support.h"
#include "command_parser.h"
#include "long_tests.h"
#include "session_load.h"
#include "session_save.h"
#include "session_tick.h"
#include "snapshot/session_codec.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_world.h"
#include "support/allocation_counter.h"
#include "temp_folder.h"
#include "terminal_handlers.h"

namespace velmora::app {
namespace {

using causality::CausalFact;
using command::TerminalCommand;
using platform::TempFolder;
using records::ReplySeverity;
using records::TerminalReply;
using testing_support::builtin;

// Expected in the log's error detail only. With a save folder set, the reply to a bad name gives
// the disk reason instead.
constexpr std::string_view NAME_TEXT =
    "save name must be 1..64 printable characters without path separators";
// The whole reply for slot x when the disk part of a save fails. The name is part of the text, so
// tests that compare with it must save under x; the actual cause is found in the log's error
// detail.
constexpr std::string_view DISK_FAILED =
    "Save \"x\" could not be stored: the storage device refused the write; please check free "
    "space and folder permissions, then retry. Existing saves are untouched.";

// The name goes in without passing the command parser, so a test can hand the handler spaces or
// path separators just as they are.
TerminalCommand save_of(std::string name) { return TerminalCommand{command::SaveCommand{name}}; }
TerminalCommand load_of(std::string name) { return TerminalCommand{command::LoadCommand{name}}; }

// The log must not be empty, since back() on an empty container is undefined. The result refers
// into the log, so fetch it again after the next command.
const BackendLogEntry& last_entry(const Runner& r) { return r.backend_log.back(); }

// A fact under the key that holds something other than text is passed over, so nullopt means
// either that the key is absent or that it has no text.
std::optional<std::string> detail_text(const BackendLogEntry& e, std::string_view key) {
  for (const CausalFact& f : e.details) {
    if (f.key != key) continue;
    if (const auto* text = std::get_if<std::string>(&f.value)) return *text;
  }
  return std::nullopt;
}
std::vector<std::string> detail_keys(const BackendLogEntry& e) {
  std::vector<std::string> keys;
  for (const CausalFact& f : e.details) keys.push_back(f.key);
  return keys;
}
// The first fact with the key decides, and anything but a true flag reads as false. An absent key
// fails the test by itself; otherwise EXPECT_FALSE would pass on a flag that was never logged.
bool detail_flag(const BackendLogEntry& e, std::string_view key) {
  for (const CausalFact& f : e.details) {
    if (f.key == key) return f.value == causality::FactValue{true};
  }
  ADD_FAILURE() << "no detail " << key;
  return false;
}

// What every observer of a session can tell apart.
struct SessionView {
  uint64_t world_hash = 0;
  uint64_t tick = 0;
  // Empty for a runner without an ecosystem, so a session that has one never compares equal to a
  // session that has none.
  std::optional<uint64_t> session_hash;
  size_t replay_commands = 0;
  uint32_t active_colony_id = 0;
  // Rises when a frame is published, so two equal views also mean that no new frame came out in
  // between.
  uint64_t generation = 0;
  friend bool operator==(const SessionView&, const SessionView&) = default;
};
SessionView view_of(const Runner& r) {
  // The values are copied out, so a view stays as it was even when a load replaces the runner's
  // whole state.
  SessionView v{r.world.state_hash(),         r.world.site.tick,  std::nullopt,
                r.replay_log.commands.size(), r.active_colony_id, r.snapshot_generation};
  if (r.ecosystem) v.session_hash = sim::ecosystem_state_hash(*r.ecosystem, r.world);
  return v;
}

// The terminal's side of a session, and how the handler is called on it.
class PersistenceTest : public ::testing::Test {
 public:
  PersistenceTest() {
    // Each environment lookup answers that the variable is unset, so the settings of the machine
    // running the tests cannot steer a save or a load.
    options.env = [](std::string_view) { return std::optional<std::string>(); };
  }

  // A load puts the restored notebook and the next sequence number back into the fixture's members
  // through this view, which is why tests read them there afterwards.
  PersistenceTerminalView view() { return {pending, save_dir, notebook, next_sequence, builtin()}; }
  TerminalReply run(const TerminalCommand& command, Runner& r) {
    // An empty optional would mean that the handler left a save or load to somebody else, so it
    // counts as a failure here.
    auto reply = run_persistence_command(view(), command, r, options);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(TerminalReply{});
  }
  TerminalReply save(std::string name, Runner& r) { return run(save_of(std::move(name)), r); }
  TerminalReply load(std::string name, Runner& r) { return run(load_of(std::move(name)), r); }

  // A failed load: the reply, and nothing but the backend log changed.
  TerminalReply failed_load(std::string name, Runner& r) {
    // Session, numbering and notes are captured before the call, because a load that wrongly went
    // through would overwrite all three. The backend log is left out of the comparison, as most
    // refusals add an entry to it.
    const SessionView before = view_of(r);
    const uint64_t sequence = next_sequence;
    const terminal_ui::Notebook notes = notebook;
    TerminalReply reply = load(std::move(name), r);
    EXPECT_EQ(view_of(r), before);
    EXPECT_EQ(next_sequence, sequence);
    EXPECT_EQ(notebook, notes);
    return reply;
  }

  // One entry here is enough to block a load.
  std::deque<records::TerminalOutcome> pending;
  // While this is empty, saves go to the runner's cache only and the 32-name limit can refuse
  // them.
  std::optional<std::filesystem::path> save_dir;
  terminal_ui::Notebook notebook;
  // A load raises this above the restored log: with 3 here and a log that ends at 5, it becomes 6.
  uint64_t next_sequence = 1;
  // Tests change the limits, the file system and the step hook in here. The fixture is built anew
  // for each test, so a change lasts until the end of its own test.
  PersistenceOptions options;
};

// The arguments and the clocks are the same each time, so two such runners save to the same number
// of bytes. The slot size test depends on that.
Runner default_runner() { return Runner::new_default(7, fixed_clocks()); }
TEST_F(PersistenceTest, OtherCommandsAreLeftToTheNextHandler) {
  Runner r = default_runner();
  const auto command = command::parse_command("status");
  ASSERT_TRUE(command);
  // The empty optional lets the caller try another handler, and the empty log shows that this one
  // did nothing on the way.
  EXPECT_FALSE(run_persistence_command(view(), *command, r, options));
  EXPECT_TRUE(r.backend_log.empty());
}

// ---- round trips ----

TEST_F(PersistenceTest, RoundTripKeepsTheSession) {
  TempFolder folder;
  // The two flags cross the number of colonies with the place the save is read from, so each kind
  // of session is restored from each place.
  const struct {
    const char* what;
    bool shared;
    bool disk;
  } cases[] = {{"one colony, memory", false, false},
               {"one colony, disk", false, true},
               {"two colonies, memory", true, false},
               {"two colonies, disk", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    save_dir.reset();
    if (c.disk) save_dir = folder.path();
    Runner saved = c.shared ? shared_runner() : default_runner();
    // A queued command is applied by the save and travels in its replay log.
    ASSERT_EQ(saved.submit_command(queued(overlay(records::OverlayField::Moisture), 5)).code,
              records::CommandOutcome::Applied);
    // The Applied code only says that the command was accepted. It still waits in the queue here,
    // and the empty queue after the save shows that the save ran it.
    ASSERT_EQ(saved.command_queue.size(), 1u);
    notebook = {};
    notebook.pins = {"pin colony 1"};
    notebook.watches = {"watch colony 1"};
    // The expected lists go through the same canonical form as a live notebook, so the later
    // comparison does not depend on how the entries were spelled above.
    terminal_ui::Notebook expected_notes = notebook;
    terminal_ui::Notebook::recanonicalise(expected_notes.pins, saved.active_colony_id);
    terminal_ui::Notebook::recanonicalise(expected_notes.watches, saved.active_colony_id);
    const TerminalReply stored = save("kept", saved);
    // Emptied so that the entries found after the load can only have come from the save.
    notebook = {};
    EXPECT_EQ(stored.severity, ReplySeverity::Success) << stored.body;
    EXPECT_TRUE(saved.command_queue.empty());
    ASSERT_FALSE(saved.replay_log.commands.empty());
    EXPECT_EQ(saved.replay_log.commands.back().sequence, 5u);
    const SessionView expected = view_of(saved);

    // Loaded into another runner, from disk when there is a folder.
    Runner loaded = c.shared ? default_runner() : shared_runner();
    // In the disk cases the new runner's cache stays empty, which forces the load to read the
    // file. In the memory cases the cache is the only copy and has to be handed over.
    if (c.disk) {
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / "kept.velmora-save"));
    } else {
      loaded.save_cache = saved.save_cache;
    }
    // Set below the log's last number, 5, so that the load has to raise it to 6. Left at 3, the
    // terminal would number its next command too low and have it rejected.
    next_sequence = 3;
    const TerminalReply restored = load("kept", loaded);
    EXPECT_EQ(restored.title, "Save loaded");
    EXPECT_EQ(restored.body, "named save `kept` restored");
    EXPECT_EQ(restored.canonical, load_of("kept").fmt());
    EXPECT_EQ(restored.severity, ReplySeverity::Success);
    // Compared field by field because the generation counts the frames of each runner and need not
    // match. The number of replay commands is covered by comparing the whole log.
    SessionView got = view_of(loaded);
    EXPECT_EQ(got.world_hash, expected.world_hash);
    EXPECT_EQ(got.tick, expected.tick);
    EXPECT_EQ(got.session_hash, expected.session_hash);
    EXPECT_EQ(got.active_colony_id, expected.active_colony_id);
    EXPECT_EQ(loaded.replay_log, saved.replay_log);
    EXPECT_TRUE(loaded.command_queue.empty());
    EXPECT_EQ(loaded.last_sequence, std::optional<uint64_t>(5));
    EXPECT_EQ(next_sequence, 6u);
    EXPECT_EQ(notebook, expected_notes);
    // The spare World is held for a second colony, so a load of a one-colony save has to drop the
    // one that the target had.
    EXPECT_EQ(loaded.spare_world.has_value(), c.shared);
    EXPECT_EQ(loaded.frame()->generation, loaded.snapshot_generation);
    EXPECT_EQ(last_entry(loaded).message, "backend.load.completed");
    // A later command must be numbered above the restored log.
    EXPECT_EQ(loaded.submit_command(queued(overlay(records::OverlayField::None), 5)).code,
              records::CommandOutcome::RejectedSequence);
  }
}

TEST_F(PersistenceTest, SavingTwiceGivesTheSameSession) {
  // Determinism: two runs of one setup saved and reloaded tick on identically.
  std::vector<SessionView> runs;
  for (int run = 0; run < 2; ++run) {
    Runner r = shared_runner();
    save("d", r);
    load("d", r);
    // Ticking on after the load brings out state that the hashes would miss at the moment of
    // loading but that steers later ticks.
    for (int i = 0; i < 5; ++i) tick_active(r, true, true, true);
    runs.push_back(view_of(r));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(PersistenceTest, TrimmedNameKeysTheSlotButRepliesAsTyped) {
  TempFolder folder;
  save_dir = folder.path();
  Runner r = default_runner();
  const TerminalReply reply = save("  colony  ", r);
  EXPECT_EQ(reply.title, "Save stored");
  EXPECT_EQ(reply.body, "named save `  colony  ` written atomically to disk");
  EXPECT_EQ(reply.canonical, save_of("  colony  ").fmt());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "colony.velmora-save"));
  // Asked before the operator[] below, which would itself create an entry for a missing name.
  EXPECT_TRUE(r.save_cache.contains("colony"));
  // The file and the cache hold the same bytes, so a load restores the same session from either.
  EXPECT_EQ(platform::file_bytes(folder / "colony.velmora-save"),
            std::string(r.save_cache["colony"].begin(), r.save_cache["colony"].end()));
  const BackendLogEntry& done = last_entry(r);
  EXPECT_EQ(done.message, "backend.save.completed");
  EXPECT_EQ(detail_text(done, "slot"), "  colony  ");
  EXPECT_TRUE(detail_flag(done, "session_cache_retained"));
  // The requested entry went in before the save was encoded.
  EXPECT_EQ(r.backend_log[r.backend_log.size() - 2].message, "backend.save.requested");
}

TEST_F(PersistenceTest, ThirtyThirdName) {
  Runner r = default_runner();
  // Names s0 to s31 fill the cache to its limit of 32, so s32 is the first new name without room.
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(save("s" + std::to_string(i), r).severity, ReplySeverity::Success);
  }
  // Without a folder: refused, but a stored name can still be replaced.
  const TerminalReply refused = save("s32", r);
  EXPECT_EQ(refused.title, "Save rejected");
  EXPECT_EQ(refused.body,
            "Save \"s32\" could not be stored: the session save limit or slot-name rules "
            "rejected the save. Existing saves are untouched.");
  EXPECT_EQ(detail_text(last_entry(r), "error"), "named save capacity (32) reached");
  EXPECT_FALSE(detail_flag(last_entry(r), "session_cache_retained"));
  EXPECT_EQ(r.save_cache.size(), 32u);
  // A copy, not a reference, since the entry itself is about to be replaced.
  const auto old = r.save_cache["s3"];
  // The leading space is trimmed, so this names the stored s3. Replacing it needs no new entry,
  // and the changed bytes prove that it was written again.
  EXPECT_EQ(save(" s3", r).severity, ReplySeverity::Success);
  EXPECT_NE(r.save_cache["s3"], old);

  // With one: written all the same.
  TempFolder folder;
  save_dir = folder.path();
  // A full cache does not refuse a save that reaches the disk. The retained flag is then false,
  // which tells that the file is the only copy.
  const TerminalReply written = save("s32", r);
  EXPECT_EQ(written.body, "named save `s32` written atomically to disk");
  EXPECT_TRUE(std::filesystem::exists(folder / "s32.velmora-save"));
  EXPECT_EQ(last_entry(r).message, "backend.save.completed");
  EXPECT_FALSE(detail_flag(last_entry(r), "session_cache_retained"));
  EXPECT_FALSE(r.save_cache.contains("s32"));
}

TEST_F(PersistenceTest, BadNameWithAFolderGetsTheDiskReason) {
  TempFolder folder;
  save_dir = folder.path();
  Runner r = default_runner();
  const TerminalReply reply = save("../x", r);
  EXPECT_EQ(reply.severity, ReplySeverity::Error);
  // The reply blames the storage device, while the log keeps the real reason, which is the rule
  // for names.
  EXPECT_NE(reply.body.find("the storage device refused the write"), std::string::npos);
  EXPECT_EQ(detail_text(last_entry(r), "error"), NAME_TEXT);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // Joined to the folder as it stands, "../x" would end up in the parent folder, so that place is
  // checked as well.
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "x.velmora-save"));
}

TEST_F(PersistenceTest, SlotSizeLimit) {
  TempFolder folder;
  save_dir = folder.path() / "deep" / "saves";  // made with its parents
  // Each runner is built afresh, so every save below has the same bytes.
  size_t size = 0;
  {
    Runner probe = default_runner();
    // Saved without a folder just to learn the size from the cache; the folder is set again
    // afterwards.
    save_dir.reset();
    save("x", probe);
    size = probe.save_cache["x"].size();
    save_dir = folder.path() / "deep" / "saves";
  }
  {
    Runner r = default_runner();
    // The limit is inclusive: a save of exactly this many bytes is stored.
    options.slot_bytes_max = size;
    EXPECT_EQ(save("x", r).severity, ReplySeverity::Success);
    EXPECT_EQ(std::filesystem::file_size(*save_dir / "x.velmora-save"), size);
  }
  {
    // The folders of the first save are removed so that their absence at the end shows that the
    // size is checked before any folder is made.
    std::filesystem::remove_all(folder.path() / "deep");
    Runner r = default_runner();
    options.slot_bytes_max = size - 1;
    const TerminalReply reply = save("x", r);
    EXPECT_EQ(reply.body, DISK_FAILED);
    EXPECT_EQ(detail_text(last_entry(r), "error"),
              "save payload exceeds the 64 MiB durable slot limit");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "deep"));
    // A save that fails on disk leaves no cached copy either, so a later load cannot bring back a
    // save that was reported as failed.
    EXPECT_TRUE(r.save_cache.empty());
  }
}

// Fails the nth call of one kind; everything else goes through.
class FailingFileSystem : public platform::FileSystem {
 public:
  enum class Call : uint8_t { Open, Write, Fsync, Close, Rename };
  FailingFileSystem(Call call, int nth) : call_(call), nth_(nth) {}
  // Each override either refuses or passes its arguments on to the real call, so all other steps
  // of a save take place on the real disk.
  int open(const char* p, int f, mode_t m) override {
    return hit(Call::Open) ? refuse() : FileSystem::open(p, f, m);
  }
  ssize_t write(int fd, const void* d, size_t n) override {
    return hit(Call::Write) ? refuse() : FileSystem::write(fd, d, n);
  }
  int fsync(int fd) override { return hit(Call::Fsync) ? refuse() : FileSystem::fsync(fd); }
  int close(int fd) override {
    // The descriptor is closed for real before the failure is reported, so the test leaks none.
    // The comma runs refuse last, which makes its EIO the errno that the caller sees.
    return hit(Call::Close) ? (FileSystem::close(fd), refuse()) : FileSystem::close(fd);
  }
  int rename(const char* a, const char* b) override {
    return hit(Call::Rename) ? refuse() : FileSystem::rename(a, b);
  }

 private:
  // The short circuit matters: only calls of the chosen kind raise seen_, so nth counts that kind
  // alone. With Fsync and 2, the file's sync goes through and the folder's sync fails. Later calls
  // of the kind succeed again, as seen_ has moved past nth_.
  bool hit(Call c) { return c == call_ && ++seen_ == nth_; }
  static int refuse() {
    // Sets errno and returns -1 as a failing system call does. EIO is what the log later spells as
    // "Input/output error (os error 5)".
    errno = EIO;
    return -1;
  }
  Call call_;
  int nth_;
  int seen_ = 0;
};

TEST_F(PersistenceTest, FailedDiskStepLeavesTheOldSlot) {
  using Call = FailingFileSystem::Call;
  // The cases follow a save from start to end. Failures up to the close are logged under the
  // temporary file's text, and those from the rename on under the commit's text.
  const struct {
    const char* what;
    Call call;
    int nth;
    const char* error;
  } cases[] = {
      {"create", Call::Open, 1, "write and flush temporary save: "},
      {"write", Call::Write, 1, "write and flush temporary save: "},
      {"file sync", Call::Fsync, 1, "write and flush temporary save: "},
      {"close", Call::Close, 1, "write and flush temporary save: "},
      {"rename", Call::Rename, 1, "commit save atomically: "},
      {"folder sync", Call::Fsync, 2, "commit save atomically: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    save_dir = folder.path();
    // Any bytes will do as the old slot, because the test only asks whether they are still there
    // afterwards.
    platform::write_file(folder / "x.velmora-save", "old save");
    FailingFileSystem fs(c.call, c.nth);
    // The option is a bare pointer to an object of this round, so it is set again in each round
    // before the save uses it.
    options.file_system = &fs;
    Runner r = default_runner();
    const TerminalReply reply = save("x", r);
    EXPECT_EQ(reply.body, DISK_FAILED);
    EXPECT_EQ(reply.severity, ReplySeverity::Error);
    const auto error = detail_text(last_entry(r), "error").value_or("");
    EXPECT_EQ(error, std::string(c.error) + "Input/output error (os error 5)");
    // In the last case the rename has already put the new file in place when the folder sync
    // fails, so the save has to bring the old bytes back.
    EXPECT_EQ(platform::file_bytes(folder / "x.velmora-save"), "old save");
    // Exactly one entry may remain, the slot itself: neither a temporary file nor a kept copy of
    // the old slot stays behind after a failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(r.save_cache.empty());
  }
}

TEST_F(PersistenceTest, SavingASlotRemovesWhatKilledSavesOfItLeft) {
  TempFolder folder;
  save_dir = folder.path();
  // A child that has ended supplies the process id of a save that is no longer running. It leaves
  // with _exit so that it runs none of the exit handlers inherited from the test process.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int status = 0;
  // The child has to be reaped, because until then it remains a zombie and its id still counts as
  // existing.
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  const std::string gone = std::to_string(ended);
  // The parent process is alive and is not this one, so a temporary file that bears its id may
  // belong to a save still being written.
  const std::string running = std::to_string(::getppid());
  // The two files of slot x with the ended process's id must go. The running process's file stays,
  // and so does the file of slot y, as a save cleans up after its own slot only.
  for (const std::string& name :
       {".x.velmora-save.tmp-" + gone, ".x.velmora-save.old-" + gone,
        ".x.velmora-save.tmp-" + running, ".y.velmora-save.tmp-" + gone}) {
    platform::write_file(folder / name, "left by a killed save");
  }
  Runner r = default_runner();
  EXPECT_EQ(save("x", r).severity, ReplySeverity::Success);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"x.velmora-save", ".x.velmora-save.tmp-" + running,
                                          ".y.velmora-save.tmp-" + gone}));
}

TEST_F(PersistenceTest, EncodingFailureLogsOnlyTheError) {
  Runner r = default_runner();
  // Far too small for any session, so the save fails while encoding, before the cache or a disk is
  // involved.
  options.envelope_bytes_max = 64;
  const TerminalReply reply = save("x", r);
  EXPECT_EQ(reply.title, "Save rejected");
  EXPECT_EQ(reply.body,
            "Save \"x\" could not be stored: the current colony state could not be encoded. "
            "Existing saves are untouched.");
  EXPECT_EQ(last_entry(r).message, "backend.save.failed");
  // This entry has no slot detail, unlike the ones that failed loads write.
  EXPECT_EQ(detail_keys(last_entry(r)), std::vector<std::string>{"error"});
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this prefix. Other tests here use the same check.
  EXPECT_EQ(detail_text(last_entry(r), "error")->rfind("save could not be encoded: ", 0), 0u);
  EXPECT_TRUE(r.save_cache.empty());
}

// ---- load ----

TEST_F(PersistenceTest, LoadWaitsForPendingWork) {
  Runner r = default_runner();
  // The save exists and would load, so pending work is the only ground for refusing it.
  save("x", r);
  const struct {
    const char* what;
    bool pending_result;
    bool queued_command;
  } cases[] = {{"pending result", true, false}, {"queued command", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sources of pending work are cleared first, so that each case is blocked by its own one
    // alone.
    pending.clear();
    r.command_queue.clear();
    if (c.pending_result) pending.push_back({});
    if (c.queued_command)
      r.command_queue.push_back(queued(overlay(records::OverlayField::None), 9));
    const size_t log_size = r.backend_log.size();
    const TerminalReply reply = failed_load("x", r);
    EXPECT_EQ(reply.title, "Load blocked");
    EXPECT_EQ(reply.body,
              "Please wait for the current world command to finish and settle before replacing "
              "this session.");
    EXPECT_EQ(reply.severity, ReplySeverity::Error);
    // A load that has to wait leaves no log entry, unlike one that was rejected or failed.
    EXPECT_EQ(r.backend_log.size(), log_size);
  }
}

TEST_F(PersistenceTest, AbsentSaves) {
  TempFolder folder;
  const auto none = std::optional<std::filesystem::path>();
  // Having no saves yet is a normal state and only informs. A folder that holds something, but not
  // this slot, earns a warning, and a folder that cannot be read is an error.
  const struct {
    const char* what;
    std::optional<std::filesystem::path> dir;
    const char* title;
    ReplySeverity severity;
    const char* message;  // the backend log entry
  } cases[] = {
      {"no folder, other names in memory", none, "No saved colonies yet",
       ReplySeverity::Informational, "backend.load.rejected"},
      {"empty folder", folder / "empty", "No saved colonies yet", ReplySeverity::Informational,
       "backend.load.rejected"},
      {"unrelated files", folder / "other", "Load unavailable", ReplySeverity::Warning,
       "backend.load.rejected"},
      {"folder not made yet", folder / "missing", "Load failed", ReplySeverity::Error,
       "backend.load.failed"},
  };
  // The table only puts paths together. Two of the folders are made here, and "missing" is left
  // out so that reading it fails.
  std::filesystem::create_directory(folder / "empty");
  std::filesystem::create_directory(folder / "other");
  platform::write_file(folder / "other" / "notes.txt", "x");
  Runner r = default_runner();
  // No folder is set yet, so this save lives in the cache alone. The first case shows that such a
  // save does not change the answer about saved colonies.
  save("elsewhere", r);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    save_dir = c.dir;
    const TerminalReply reply = failed_load("gone", r);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.severity, c.severity);
    EXPECT_EQ(last_entry(r).message, c.message);
    EXPECT_EQ(detail_text(last_entry(r), "slot"), "gone");
  }
  // The loop compared titles and severities; the texts that the player reads are checked here, one
  // for each kind of answer.
  save_dir = folder / "other";
  EXPECT_EQ(load("gone", r).body, "named save `gone` does not exist");
  save_dir.reset();
  EXPECT_EQ(load("gone", r).body, "Use `save \"name\"` to create a durable save slot");
  save_dir = folder / "missing";
  EXPECT_EQ(load("gone", r).body,
            "Save \"gone\" could not be loaded: the save data could not be read.\nThe current "
            "world is untouched.");
  EXPECT_EQ(detail_text(last_entry(r), "error"),
            "read save directory: No such file or directory (os error 2)");
}

TEST_F(PersistenceTest, SlotThatIsNotAFile) {
  TempFolder folder;
  save_dir = folder.path();
  // A regular file, so the symbolic link case shows that the link is refused even though it leads
  // to a file.
  platform::write_file(folder / "target", "VLSC");
  const struct {
    const char* what;
    // Puts one kind of entry other than a file at the slot's path. The FIFO matters because a
    // plain blocking open for reading would wait for a writer, and the load would never answer.
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"symbolic link",
       [&](const auto& p) { std::filesystem::create_symlink(folder / "target", p); }},
      {"dangling link",
       [&](const auto& p) { std::filesystem::create_symlink(folder / "nowhere", p); }},
      {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"socket",
       [](const auto& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string where = p.string();
         // A Unix socket address has a short fixed field for its path. The path must leave room
         // for the ending zero, which the zeroed struct provides.
         ASSERT_LT(where.size(), sizeof addr.sun_path);
         std::copy(where.begin(), where.end(), addr.sun_path);
         // Binding is what creates the socket's entry in the folder, and the entry stays there
         // after the descriptor is closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
       }},
  };
  Runner r = default_runner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto slot = folder / "x.velmora-save";
    // The previous round may have left a folder, a link or a socket here, so whatever stands at
    // the path is removed before the next kind is made.
    std::filesystem::remove_all(slot);
    c.make(slot);
    const TerminalReply reply = failed_load("x", r);
    EXPECT_EQ(reply.title, "Load failed");
    EXPECT_EQ(detail_text(last_entry(r), "error"), "save slot path is not a file");
    // The slot reader is also asked directly and must give the same reason, which shows that the
    // check lies below the command handler.
    EXPECT_EQ(read_save_slot(folder.path(), "x", SLOT_BYTES_MAX).error().message,
              "save slot path is not a file");
  }
}

// Saves the runner under the name base and decodes the result, so that a test has a whole envelope
// whose fields it can change one at a time. The runner keeps that entry in its cache.
NativeSaveEnvelope saved_envelope(Runner& r, PersistenceTest& t) {
  EXPECT_EQ(t.save("base", r).severity, ReplySeverity::Success);
  auto envelope = decode_native_save(r.save_cache["base"]);
  EXPECT_TRUE(envelope);
  return std::move(*envelope);
}

TEST_F(PersistenceTest, DamagedSaves) {
  Runner shared = shared_runner();
  const NativeSaveEnvelope base = saved_envelope(shared, *this);
  // Each case changes a new copy of base, so no damage carries over to another case. Several
  // changes point a span field at bytes held elsewhere in the test, and those bytes must live
  // until the envelope is written out here.
  const auto rebuilt = [&](const std::function<void(NativeSaveEnvelope&)>& change) {
    NativeSaveEnvelope e = base;
    change(e);
    return test::envelope_bytes(e);  // a bare envelope loads as well
  };
  const auto command_at = [](uint64_t sequence) {
    return queued(overlay(records::OverlayField::None), sequence);
  };
  std::vector<uint8_t> newer = rebuilt([](NativeSaveEnvelope&) {});
  // The envelope starts with its schema number, which takes a single byte at this size. Raising
  // that byte alone leaves a body in the known layout, so the load has to refuse by the number.
  ASSERT_EQ(newer[0], 9);
  newer[0] = 10;

  // The active World's snapshot swapped for one of colony 2 leaves its rival's id taken twice.
  Runner other = shared_runner();
  ASSERT_TRUE(other.ecosystem);
  // The World is moved into the switch, so from here on the one to use is the returned World.
  auto second = sim::Ecosystem::switch_active(*other.ecosystem, std::move(other.world), RIVAL_ID);
  ASSERT_TRUE(second);
  const std::vector<uint8_t> rival_snapshot = *sim::encode_save_snapshot(*second);

  // An ant of each saved world standing on a position that is not a number.
  auto nan_world = sim::SaveSnapshot::from_world(*sim::decode_save_snapshot(base.world_snapshot));
  ASSERT_FALSE(nan_world.ant_position.empty());
  // The two damaged ants differ on purpose: here it is x of the current position in the active
  // colony, below it is y of the previous position in a dormant one. Both are reported as an ant
  // position.
  nan_world.ant_position[0].x = NAN;
  const std::vector<uint8_t> nan_world_bytes = sim::encode_snapshot_bytes(nan_world);
  ASSERT_TRUE(base.ecosystem);
  auto nan_session = sim::EcosystemSession::decode(*base.ecosystem);
  ASSERT_TRUE(nan_session);
  ASSERT_FALSE(nan_session->dormant_colonies[0].ants.empty());
  nan_session->dormant_colonies[0].ants.previous_position[0].y = NAN;
  const std::vector<uint8_t> nan_session_bytes = *nan_session->encode();

  // The replay log's prologue holding the most payload it may, its three-byte length then
  // written by hand as `length` (every byte after it as it was); with an origin other than the
  // prologue's, the setup no longer heads the log.
  const auto prologue_length = [&](std::array<uint8_t, 3> length,
                                   uint8_t origin = records::ORIGIN_SCENARIO_PROLOGUE) {
    // Filled to exactly the largest size allowed, so the encoded length is known and can be
    // searched for below.
    const std::vector<uint8_t> payload(SCENARIO_PAYLOAD_MAX, 0xA5);
    std::vector<uint8_t> bytes = rebuilt([&](NativeSaveEnvelope& e) {
      e.replay_log->commands.front().command.form = records::WorldCommand::ReplayScenario{payload};
      e.replay_log->commands.front().origin = origin;
    });
    // Lengths are written seven bits to a byte, lowest first, with the high bit set while more
    // follow: 0x80 0x80 0x04 is 4 x 16,384 = 65,536. Making the first byte 0x81 adds one, and 0xFF
    // 0xFF 0x7F is 2,097,151. The two payload bytes are there to make the match specific.
    const uint8_t most[] = {0x80, 0x80, 0x04, 0xA5, 0xA5};  // 65,536, then the payload
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(most), std::end(most));
    EXPECT_NE(at, bytes.end());
    // Three bytes replace three bytes, so nothing after the length moves.
    if (at != bytes.end()) std::copy(length.begin(), length.end(), at);
    return bytes;
  };
  // Charts lists one sample past their bounds, written whole.
  const auto samples = [](size_t n) { return std::vector<ChartSample>(n); };
  // The bare envelope up to its replay log's count, written by hand as `count` with no command
  // after it: a list that long is refused at its count.
  const auto replay_count = [&](uint16_t schema, uint64_t count) {
    sim::CompactWriter w;
    w.write_unsigned(ENVELOPE_SCHEMA);
    sim::compact_write(w, base.saved_at_ms);
    w.write_byte_string(base.world_snapshot);
    w.write_byte_string(base.notebook);
    // Marks the optional replay log as present, so that a reader goes on to its schema, seed and
    // count.
    w.write_presence(true);
    w.write_unsigned(schema);
    sim::compact_write(w, base.replay_log->seed);
    w.write_length(count);
    return std::move(w).take();
  };
  static constexpr const char* PAST_BOUND =
      "native save field replay_log holds a count or value past its bound";
  // The zeros are added by count, because a string literal with zeros in it would end at the first
  // one.
  const std::string bad_container = std::string("VLSC") + std::string(11, '\0');
  static constexpr uint8_t BAD_NOTEBOOK_BYTE = 0xff;
  // The reason is what the player reads. Only the newer schema has a text of its own; the other
  // cases share one sentence, and the log's error tells them apart.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;  // the start of the logged failure
    const char* reason;
  } cases[] = {
      {"VLSC and 11 bytes", std::vector<uint8_t>(bad_container.begin(), bad_container.end()), "",
       "the save data could not be read"},
      {"schema 10", newer, "unsupported native save schema 10", "save version 10 is not supported"},
      {"replay 7, 7", rebuilt([&](NativeSaveEnvelope& e) {
         e.replay_log->commands = {command_at(7), command_at(7)};
       }),
       "saved replay is invalid: SequenceNotIncreasing { previous: 7, next: 7 }",
       "the save data could not be read"},
      {"replay schema 2", rebuilt([](NativeSaveEnvelope& e) { e.replay_log->schema = 2; }),
       "saved replay is invalid: UnsupportedSchema(2)", "the save data could not be read"},
      {"a second prologue", rebuilt([&](NativeSaveEnvelope& e) {
         e.replay_log->commands.push_back(e.replay_log->commands.front());
         // Given another number so that the copy does not also repeat a sequence; being a second
         // prologue is all that is wrong with it.
         e.replay_log->commands.back().sequence = 9;
       }),
       "saved replay is invalid: InvalidScenarioPrologue", "the save data could not be read"},
      // A prologue one byte past its bound, and one of two million bytes where far fewer follow:
      // both refused at the length, before any room is taken for them. A setup that does not
      // head the log is refused for its field.
      {"prologue of 65,537", prologue_length({0x81, 0x80, 0x04}),
       "saved replay is invalid: ScenarioTooLarge", "the save data could not be read"},
      {"prologue of 2,097,151", prologue_length({0xFF, 0xFF, 0x7F}),
       "saved replay is invalid: ScenarioTooLarge", "the save data could not be read"},
      {"setup of 65,537 from the terminal", prologue_length({0x81, 0x80, 0x04}, 0), PAST_BOUND,
       "the save data could not be read"},
      // Within the bound, but the body ends where the first command should start: refused,
      // whichever layout's reading of it is logged.
      {"5 replay commands, none written", replay_count(REPLAY_SCHEMA, 5), "",
       "the save data could not be read"},
      {"1,000,001 replay commands", replay_count(REPLAY_SCHEMA, REPLAY_COMMANDS_MAX + 1),
       "saved replay is invalid: TooManyCommands", "the save data could not be read"},
      {"1,000,001 replay commands of schema 2", replay_count(2, REPLAY_COMMANDS_MAX + 1),
       "saved replay is invalid: UnsupportedSchema(2)", "the save data could not be read"},
      {"241 hourly chart samples", rebuilt([&](NativeSaveEnvelope& e) {
         e.chart_history.hours = ChartRing(CHART_HOURS_KEPT, samples(241));
       }),
       "saved chart hour history has 241 samples; maximum is 240",
       "the save data could not be read"},
      {"24 pending day samples",
       rebuilt([&](NativeSaveEnvelope& e) { e.chart_history.pending_days = samples(24); }),
       "saved chart day roll-up has 24 pending samples; maximum is 23",
       "the save data could not be read"},
      {"a dormant colony's 241 hourly samples", rebuilt([&](NativeSaveEnvelope& e) {
         e.dormant_chart_histories[RIVAL_ID].hours = ChartRing(CHART_HOURS_KEPT, samples(241));
       }),
       "saved chart hour history has 241 samples; maximum is 240",
       "the save data could not be read"},
      {"seed mismatch", rebuilt([](NativeSaveEnvelope& e) { e.replay_log->seed = 5; }),
       "saved replay seed 5 does not match world seed 4242", "the save data could not be read"},
      {"colony id twice",
       rebuilt([&](NativeSaveEnvelope& e) { e.world_snapshot = rival_snapshot; }),
       "ecosystem session decode failed: colony id 2", "the save data could not be read"},
      {"ant at NaN", rebuilt([&](NativeSaveEnvelope& e) { e.world_snapshot = nan_world_bytes; }),
       "save body shape mismatch: ant position", "the save data could not be read"},
      {"dormant ant at NaN",
       rebuilt([&](NativeSaveEnvelope& e) { e.ecosystem = std::span(nan_session_bytes); }),
       "ecosystem session decode failed: colony 2 shape mismatch: ant position",
       "the save data could not be read"},
      {"broken world",
       rebuilt([](NativeSaveEnvelope& e) { e.world_snapshot = e.world_snapshot.first(8); }), "",
       "the save data could not be read"},
      {"broken notebook",
       rebuilt([&](NativeSaveEnvelope& e) { e.notebook = std::span(&BAD_NOTEBOOK_BYTE, 1); }), "",
       "the save data could not be read"},
      {"broken session",
       rebuilt([](NativeSaveEnvelope& e) { e.ecosystem = e.ecosystem->first(3); }),
       "ecosystem session decode failed", "the save data could not be read"},
  };
  Runner r = default_runner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No folder is set and the cache is read first, so placing the bytes here is enough to have
    // them loaded. Each case overwrites the one before.
    r.save_cache["bad"] = c.bytes;
    const TerminalReply reply = failed_load("bad", r);
    EXPECT_EQ(reply.title, "Load failed");
    EXPECT_EQ(reply.body, std::string("Save \"bad\" could not be loaded: ") + c.reason +
                              ".\nThe current world is untouched.");
    EXPECT_EQ(last_entry(r).message, "backend.load.failed");
    EXPECT_EQ(detail_text(last_entry(r), "error").value_or("").rfind(c.error, 0), 0u)
        << *detail_text(last_entry(r), "error");
  }
}

// A save of a few megabytes whose envelope inflates to the whole size allowed (a sixteenth of
// it in the short run): a world snapshot of zeros, which the load refuses. The refusal holds the
// inflated bytes once, reserved at the start, and copies no snapshot out of them.
TEST_F(PersistenceTest, ASmallSaveThatInflatesHugeIsRefusedHoldingItOnce) {
  const size_t inflated =
      velmora::test::long_test_size<size_t>(ENVELOPE_BYTES_MAX, ENVELOPE_BYTES_MAX / 16);
  // The 4,096 bytes held back leave room for the envelope's other fields, so the whole stays
  // within the size allowed and is refused for its content.
  const size_t zeros_size = inflated - 4096;
  // calloc's zeros are only read while the save is written. Some kernels still map a page of
  // their own for each page read, so the zeros are given back before the load: the budget weighs
  // what the process holds, and this load is weighed beside the default world alone.
  std::unique_ptr<uint8_t, decltype(&std::free)> zeros(
      static_cast<uint8_t*>(std::calloc(zeros_size, 1)), &std::free);
  ASSERT_TRUE(zeros);
  const std::vector<uint8_t> notebook_bytes = terminal_ui::Notebook{}.encode();
  const Runner saved;
  const SessionToSave source{saved, std::span<const uint8_t>(zeros.get(), zeros_size),
                             notebook_bytes, std::nullopt};
  // The envelope is written piece by piece into the sink, so preparing this test does not need a
  // second buffer of the inflated size.
  auto container =
      encode_native_save([&](ByteSink& sink) { return encode_native_envelope(source, sink); });
  ASSERT_TRUE(container) << container.error();
  EXPECT_LT(container->size(), inflated / 128);  // a few megabytes for the whole gigabyte
  zeros.reset();

  Runner r = default_runner();
  r.save_cache["huge"] = std::move(*container);
  size_t allocated = 0;
  // The counter lives only inside this lambda, so it measures the load and the checks around it,
  // not the building of the save above. Its total is read before it goes out of scope.
  const TerminalReply reply = [&] {
    const velmora::test::AllocationCounter counter;
    TerminalReply refused = failed_load("huge", r);
    allocated = counter.bytes();
    return refused;
  }();
  EXPECT_EQ(reply.body,
            "Save \"huge\" could not be loaded: the save data could not be read.\nThe current "
            "world is untouched.");
  // The zeros were inflated and reached the snapshot decoder, which stops at the first bytes
  // because they are not the expected magic.
  EXPECT_EQ(detail_text(last_entry(r), "error"), "save buffer magic mismatch (expected b\"AFRM\")");
  // One copy of the inflated bytes plus a quarter for everything else. A second copy of the
  // snapshot alone would bring the total close to twice the inflated size and fail here.
  EXPECT_LT(allocated, inflated + inflated / 4);
}

TEST(LoadFailureReason, ByTheKindOfTheFailure) {
  using Kind = LoadFailureKind;
  // The version in the reason comes from the failure's number, not from its message. The last case
  // names no kind and is answered like an unreadable save.
  const struct {
    LoadFailure failure;
    const char* reason;
  } cases[] = {
      {{Kind::UnsupportedSchema, "unsupported native save schema 10", 10},
       "save version 10 is not supported"},
      {{Kind::UnsupportedSchema, "", 65535}, "save version 65535 is not supported"},
      {{Kind::InvalidEnvelope, "invalid native save envelope: UnexpectedEnd"},
       "the save data is corrupt"},
      // The text plays no part: a failure of another layer that reads alike stays unreadable.
      {{Kind::Unreadable, "unsupported native save schema 10"}, "the save data could not be read"},
      {{Kind::Unreadable, "invalid native save envelope: x"}, "the save data could not be read"},
      {{"read save: Permission denied (os error 13)"}, "the save data could not be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.message);
    EXPECT_EQ(load_failure_reason(builtin(), c.failure), c.reason);
  }
}

TEST_F(PersistenceTest, CalendarAfterALoad) {
  // Local time one hour ahead of UTC.
  platform::LocalTime local;
  // One o'clock local time at Unix second 0, which is midnight UTC, gives an offset of 60 minutes.
  local.hour = 1;
  local.unix_seconds = 0;
  {
    Runner real = shared_runner(sim::WorldMode::Real, local);
    save("real", real);
    // Both values are spoiled after the save, so the checks below can pass only if the load sets
    // them itself.
    real.world.site.pace_divisor = 1;
    real.world.site.clock.start_epoch = 0;
    const uint64_t generation = real.snapshot_generation;
    ASSERT_EQ(load("real", real).severity, ReplySeverity::Success);
    const sim::SimClock& clock = real.world.site.clock;
    EXPECT_EQ(real.world.site.pace_divisor, 60u);
    EXPECT_EQ(clock.mode, sim::ClockMode::Real);
    // The start is the fixed clock's time in seconds plus the local hour of 3,600 seconds, and the
    // tick at the load becomes the tick it counts from.
    EXPECT_EQ(clock.start_epoch, static_cast<int64_t>(FIXED_UNIX_MS / 1000) + 3600);
    EXPECT_EQ(clock.start_tick, static_cast<int64_t>(clock.tick));
    EXPECT_EQ(clock.utc_offset_minutes, 60);
    EXPECT_TRUE(real.world.site.weather_hours.empty());
    // Loaded the moment it was written, so nothing is caught up: the one frame the load
    // publishes shows the calendar anchored today, not the one the save was written under.
    const auto frame = real.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->generation, generation + 1);
    EXPECT_EQ(frame->clock_tick, clock.tick);
    EXPECT_EQ(frame->hour_of_day, clock.hour());
    EXPECT_EQ(frame->day_of_year, clock.day_of_year());
    EXPECT_EQ(frame->season, clock.season());
  }
  {
    Runner sandbox = shared_runner(sim::WorldMode::Sandbox, local);
    // A copy taken before the save, since the load replaces the clock inside the world.
    const sim::SimClock before = sandbox.world.site.clock;
    save("sandbox", sandbox);
    // Spoiled like the real one above: the load must bring a sandbox back to 1, not to 60. Its
    // start time is kept from the save and not moved to today.
    sandbox.world.site.pace_divisor = 60;
    ASSERT_EQ(load("sandbox", sandbox).severity, ReplySeverity::Success);
    EXPECT_EQ(sandbox.world.site.pace_divisor, 1u);
    EXPECT_EQ(sandbox.world.site.clock.start_epoch, before.start_epoch);
    EXPECT_EQ(sandbox.world.site.clock.mode, before.mode);
  }
}

TEST_F(PersistenceTest, TimeAwayIsCaughtUp) {
  // One real minute away is one game hour: 600,000 ms gives 10 hours and 60,000 ms gives 1, while
  // 59,999 ms is rounded down to none. One hour is worded in the singular.
  const struct {
    const char* what;
    uint64_t away_ms;
    const char* body_start;
  } cases[] = {
      {"under a minute", 59'999, "named save `x` restored"},
      {"ten minutes", 600'000,
       "named save `x` restored; 10 game hours simulated while away (eggs="},
      {"one minute", 60'000, "named save `x` restored; 1 game hour simulated while away (eggs="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Runner r = default_runner();
    save("x", r);
    // Read after the save, so it is the tick that the save holds.
    const uint64_t tick = r.world.site.tick;
    const uint64_t now = FIXED_UNIX_MS + c.away_ms;
    // The save was written at the fixed time, so moving only this clock makes the load see exactly
    // away_ms gone by.
    r.clocks.unix_time_ms = [now] { return now; };
    const TerminalReply reply = load("x", r);
    EXPECT_EQ(reply.body.rfind(c.body_start, 0), 0u) << reply.body;
    // With nothing to catch up, the body is the bare sentence and the tick stays. Otherwise the
    // figures in the brackets come out of the simulation, so only the start and the closing
    // bracket are compared.
    if (c.away_ms < 60'000) {
      EXPECT_EQ(reply.body, c.body_start);
      EXPECT_EQ(r.world.site.tick, tick);
    } else {
      EXPECT_EQ(reply.body.back(), ')');
    }
  }
}

// A load stopped at any of its steps, by memory running out inside the step or by anything else
// thrown there, leaves the session as it was: the world, the published frame itself, the saves,
// the notebook and the numbering. The status answers as before, and the save then loads in full.
TEST_F(PersistenceTest, ALoadStoppedAtAnyStepLeavesTheSessionAsItWas) {
  // Two colonies, so that the load builds a spare World, and a game hour away to catch up.
  Runner r = shared_runner();
  save("x", r);
  // Moves the session past its save. Without this, a load that got halfway could leave a state
  // equal to the old one and go unnoticed.
  tick_active(r, true, true, true);
  const uint64_t later = FIXED_UNIX_MS + 60'000;
  r.clocks.unix_time_ms = [later] { return later; };
  const auto status = command::parse_command("status");
  ASSERT_TRUE(status);
  const auto status_text = [&] { return run_view_command(*status, r, builtin())->body; };

  // Goes through the same steps but loads without a fault, so it serves both to count requests and
  // as the expected result at the end.
  Runner reference = shared_runner();
  tick_active(reference, true, true, true);
  reference.clocks = r.clocks;
  reference.save_cache = r.save_cache;
  // The requests the first frame and its baselines make, so that a case can fail the last one,
  // when all the rest is built.
  size_t publish_requests = 0;
  {
    velmora::test::AllocationFault counting;
    options.on_load_step = [&](LoadStep step) {
      // The hook runs as a step begins. Counting from the start of PublishFrame to the start of
      // CatchUp therefore covers just the requests made for publishing, and arming with 0 lets all
      // of them succeed.
      if (step == LoadStep::PublishFrame) counting.arm(0);
      if (step == LoadStep::CatchUp) publish_requests = counting.requests();
    };
    ASSERT_EQ(load("x", reference).severity, ReplySeverity::Success);
    options.on_load_step = nullptr;
  }
  // With a single request, the first and the last would be the same, and the two publishing cases
  // would test one point.
  ASSERT_GT(publish_requests, 1u);

  const std::string decoding(DECODE_OUT_OF_MEMORY);
  const std::string memory(LOAD_OUT_OF_MEMORY);
  const struct {
    LoadStep step;
    size_t nth;  // the request of the step that fails; 0: the step throws something else
    std::string error;
  } cases[] = {
      {LoadStep::Decode, 1, decoding},       {LoadStep::Decode, 200, decoding},
      {LoadStep::BuildRunner, 1, memory},    {LoadStep::BuildRunner, 100, memory},
      {LoadStep::PublishFrame, 1, memory},   {LoadStep::PublishFrame, publish_requests, memory},
      {LoadStep::CatchUp, 1, memory},        {LoadStep::CatchUp, 300, memory},
      {LoadStep::BuildRunner, 0, "stopped"}, {LoadStep::CatchUp, 0, "stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.step) << " nth " << c.nth);
    // Holding the pointer keeps the old frame alive, so finding the same pointer later means that
    // it is the very same frame and not a new one at a reused address.
    const std::shared_ptr<const records::FrameSnapshot> frame = r.frame();
    const SessionSaveCache saves = r.save_cache;
    const std::string shown = status_text();
    const SessionView before = view_of(r);
    std::vector<LoadStep> begun;
    // Reserved in advance so that noting a step in the hook does not ask for memory in the middle
    // of the load.
    begun.reserve(8);
    velmora::test::AllocationFault fault;
    options.on_load_step = [&](LoadStep step) {
      begun.push_back(step);
      if (step != c.step) return;
      if (c.nth == 0) throw std::runtime_error("stopped");
      // Armed as the step begins, so nth counts the requests of that step and not those of the
      // steps before it.
      fault.arm(c.nth);
    };
    if (c.nth == 0) {
      // An exception other than running out of memory leaves the handler without a reply, so
      // failed_load cannot be used and the session is compared here.
      EXPECT_THROW(load("x", r), std::runtime_error);
      EXPECT_EQ(view_of(r), before);
    } else {
      EXPECT_EQ(failed_load("x", r).title, "Load failed");
      // Makes sure that the load really got as far as the chosen request; otherwise a refusal for
      // some other reason could pass for this one.
      EXPECT_TRUE(fault.fired());
      EXPECT_EQ(detail_text(last_entry(r), "error"), c.error);
    }
    // The hook refers to begun and fault, which end with this round, so it is taken out before
    // they do.
    options.on_load_step = nullptr;
    // Nothing began after the step that failed.
    EXPECT_EQ(begun.back(), c.step);
    EXPECT_EQ(r.frame(), frame);
    EXPECT_EQ(r.save_cache, saves);
    EXPECT_EQ(status_text(), shown);
  }

  ASSERT_EQ(load("x", r).severity, ReplySeverity::Success);
  // The views include the generation, so equality also shows that none of the stopped loads used
  // up a frame number.
  EXPECT_EQ(view_of(r), view_of(reference));
  EXPECT_EQ(status_text(), run_view_command(*status, reference, builtin())->body);
}

TEST_F(PersistenceTest, CachedSaveWinsOverTheSlotAndCanBeLoadedAgain) {
  TempFolder folder;
  save_dir = folder.path();
  Runner r = default_runner();
  save("x", r);
  // The slot now holds rubbish, so the loads that follow succeed only by using the cached copy.
  platform::write_file(folder / "x.velmora-save", "not a save");
  EXPECT_EQ(load("x", r).severity, ReplySeverity::Success);
  // The spaces are trimmed to the same name, and the second success shows that a load leaves the
  // cache entry in place.
  EXPECT_EQ(load(" x ", r).severity, ReplySeverity::Success);
  // With the cache gone, the same name leads to the damaged file and fails.
  r.save_cache.clear();
  EXPECT_EQ(failed_load("x", r).title, "Load failed");
}

// Damaged bytes anywhere in a small save: every load answers, none crashes, none installs half
// a session.
TEST_F(PersistenceTest, MutatedSavesAlwaysAnswer) {
  Runner r = default_runner();
  save("x", r);
  auto envelope = decode_native_save(r.save_cache["x"]);
  ASSERT_TRUE(envelope);
  const std::vector<uint8_t> bare = test::envelope_bytes(*envelope);
  const std::vector<uint8_t> container = r.save_cache["x"];
  // A fixed seed gives the same damage in each run, so a failing round can be repeated by its
  // number.
  std::mt19937_64 rng(35);
  const int rounds = velmora::test::long_test_size(80, 12);
  for (int i = 0; i < rounds; ++i) {
    // One round in four damages the stored container and the others the bare envelope, where a
    // changed byte hits a field directly with no compression in between.
    std::vector<uint8_t> bytes = (i % 4 == 0) ? container : bare;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int f = 0; f < flips; ++f) {
      // Damage clusters at the front, where the small fields and counts sit.
      const size_t span = (rng() % 2) ? std::min<size_t>(bytes.size(), 512) : bytes.size();
      // The new value may equal the old one, so a round can leave the save intact and load it
      // rightly.
      bytes[rng() % span] = static_cast<uint8_t>(rng());
    }
    // About one round in eight is also cut short. The remainder is below the current size, so at
    // least one byte goes and the save may even become empty.
    if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
    SCOPED_TRACE(i);
    r.save_cache["m"] = std::move(bytes);
    const SessionView before = view_of(r);
    const TerminalReply reply = load("m", r);
    EXPECT_FALSE(reply.title.empty());
    // Success is allowed, as some damage still leaves a save that can be read. A load that refuses
    // must leave the session exactly as it was.
    if (reply.severity != ReplySeverity::Success) {
      EXPECT_EQ(view_of(r), before);
    }
  }
}

}  // namespace
}  // namespace velmora::app
