/*
 * Runs atomic_replace and remove_stale_leftovers on real files in temporary folders and compares
 * contents and folder listings afterwards. FaultyFileSystem makes one chosen call fail, so that
 * each step can be tested as the point of failure. StoppingFileSystem freezes a forked child
 * before a chosen call, and the parent then kills it and looks at what is left. The rule behind
 * the tests is that the target holds one whole content, old or new, and that a replace which
 * returns leaves no extra file.
 */
#include "atomic_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <set>

#include "temp_folder.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

enum class Call : uint8_t { Open, Write, Fsync, Close, Link, Rename };

// Fails the nth call of one kind with an errno value (0: a write that accepts no bytes) and
// lets everything else through, in writes of at most `max_write` bytes.
class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem(Call call, int nth, int err) : call_(call), nth_(nth), err_(err) {}
  // Small enough to split the contents used here: 20,000 bytes take four writes of 4096 and one of
  // 3616, so a fault on the third write strikes with 8192 bytes already written.
  size_t max_write = 4096;

  int open(const char* path, int flags, mode_t mode) override {
    if (hit(Call::Open)) return refuse();
    return FileSystem::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    if (hit(Call::Write)) return err_ == 0 ? 0 : refuse();
    return FileSystem::write(fd, data, std::min(size, max_write));
  }
  int fsync(int fd) override { return hit(Call::Fsync) ? refuse() : FileSystem::fsync(fd); }
  // The real close runs first and refuse() last, so the errno the caller reads is the injected
  // one.
  int close(int fd) override {
    // A failing close still releases the descriptor, as on Linux.
    if (hit(Call::Close)) return FileSystem::close(fd), refuse();
    return FileSystem::close(fd);
  }
  int link(const char* from, const char* to) override {
    return hit(Call::Link) ? refuse() : FileSystem::link(from, to);
  }
  int rename(const char* from, const char* to) override {
    return hit(Call::Rename) ? refuse() : FileSystem::rename(from, to);
  }

 private:
  // The && keeps seen_ from counting calls of other kinds. The match is exact, so one call fails
  // and later ones of that kind pass: with Fsync and nth 2, the first and third fsync go through.
  bool hit(Call c) { return c == call_ && ++seen_ == nth_; }
  int refuse() {
    errno = err_;
    return -1;
  }
  Call call_;
  int nth_;
  int err_;
  int seen_ = 0;
};

// A set makes the result independent of directory order. Dot files are listed too, so a forgotten
// temporary file spoils the comparison.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The bytes repeat every 23 positions, because 7 and 23 share no factor. With seed 'a', index 4
// gives 28 % 23 = 5, an 'f'. Two seeds differ at every index, so a mixture of two such contents
// equals neither.
std::string pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>(static_cast<size_t>(seed) + (i * 7) % 23);
  return s;
}

TEST(AtomicReplace, WritesANewFileOrReplacesAnOldOne) {
  TempFolder dir;
  const fs::path target = dir / "slot.bin";
  // The second round puts 3 bytes over 10,000, so a tail left from the longer content would show.
  const std::string first = pattern(10'000, 'a');
  const std::string second = pattern(3, 'k');
  for (const std::string& bytes : {first, second}) {
    ASSERT_TRUE(atomic_replace(target, bytes));
    EXPECT_EQ(file_bytes(target), bytes);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"slot.bin"});
  }
}

TEST(AtomicReplace, AnyFailingStepLeavesTheOldTargetAndNoTemporaryFile) {
  const std::string old_bytes = pattern(5'000, 'o');
  const std::string new_bytes = pattern(20'000, 'n');  // five writes of 4096 bytes
  // For open and fsync, the first call concerns the temporary file and the second the folder. The
  // folder cases fail in the Commit stage and still expect the old bytes, or an empty folder if
  // there was no target before. The zero-byte write has no errno to report, so its reason is a
  // sentence without an error number.
  const struct {
    const char* what;
    Call call;
    int nth;
    int err;
    bool old_exists;
    ReplaceStage stage;
    const char* reason;
  } cases[] = {
      {"open", Call::Open, 1, EACCES, true, ReplaceStage::WriteAndFlush,
       "Permission denied (os error 13)"},
      {"third write", Call::Write, 3, ENOSPC, true, ReplaceStage::WriteAndFlush,
       "No space left on device (os error 28)"},
      {"zero-byte write", Call::Write, 2, 0, true, ReplaceStage::WriteAndFlush,
       "the system accepted no bytes of a write"},
      {"fsync", Call::Fsync, 1, EIO, true, ReplaceStage::WriteAndFlush,
       "Input/output error (os error 5)"},
      {"close", Call::Close, 1, EIO, true, ReplaceStage::WriteAndFlush,
       "Input/output error (os error 5)"},
      {"rename", Call::Rename, 1, EXDEV, true, ReplaceStage::Commit,
       "Invalid cross-device link (os error 18)"},
      {"folder open", Call::Open, 2, EACCES, true, ReplaceStage::Commit,
       "Permission denied (os error 13)"},
      {"folder fsync", Call::Fsync, 2, EIO, true, ReplaceStage::Commit,
       "Input/output error (os error 5)"},
      {"folder fsync, no old file", Call::Fsync, 2, EIO, false, ReplaceStage::Commit,
       "Input/output error (os error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path target = dir / "slot.bin";
    if (c.old_exists) write_file(target, old_bytes);
    FaultyFileSystem faulty(c.call, c.nth, c.err);
    const auto done = atomic_replace(target, new_bytes, faulty);
    // This has to stop the test on success, since error() is read next.
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().stage, c.stage);
    EXPECT_EQ(done.error().reason, c.reason);
    if (c.old_exists) {
      EXPECT_EQ(file_bytes(target), old_bytes);
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"slot.bin"});
    } else {
      EXPECT_TRUE(names_in(dir.path()).empty());
    }
  }
}

TEST(AtomicReplace, InterruptionsAndAnUnkeepableOldFileDoNotStopIt) {
  const struct {
    const char* what;
    Call call;
    int err;
  } cases[] = {{"interrupted write", Call::Write, EINTR}, {"no hard links", Call::Link, EPERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path target = dir / "slot.bin";
    write_file(target, "old");
    // Only the first call fails. After EINTR the repeated write therefore reaches the real file
    // system, and after the refused link the replace has to go on without a second name for the
    // old file.
    FaultyFileSystem faulty(c.call, 1, c.err);
    ASSERT_TRUE(atomic_replace(target, std::string_view("new"), faulty));
    EXPECT_EQ(file_bytes(target), "new");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"slot.bin"});
  }
}

TEST(AtomicReplace, WhateverLiesAtTheTemporaryNameIsRemovedNotUsed) {
  TempFolder dir;
  const fs::path target = dir / "slot.bin";
  const fs::path temp = temporary_path_for(target);
  // The name is fixed by the target and the process id, which lets the test plant something at
  // exactly the path the next replace will use.
  EXPECT_EQ(temp.filename().string(), ".slot.bin.tmp-" + std::to_string(::getpid()));
  const fs::path victim = dir / "victim";
  // In the link round, writing through the planted name would put "new" into victim. Its unchanged
  // bytes show that the link itself was removed and not followed.
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "link to another file" : "leftover file");
    write_file(victim, "victim");
    if (as_link)
      fs::create_symlink(victim, temp);
    else
      write_file(temp, "half a save from a killed run");
    ASSERT_TRUE(atomic_replace(target, std::string_view("new")));
    EXPECT_EQ(file_bytes(target), "new");
    EXPECT_EQ(file_bytes(victim), "victim");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"slot.bin", "victim"}));
  }
}

// The id of a child process that has ended and been reaped, so that no process has it.
pid_t ended_process_id() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the test process, which would
  // otherwise run or be flushed twice.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(RemoveStaleLeftovers, OnlyThoseOfThisTargetWhoseProcessEnded) {
  TempFolder dir;
  const fs::path target = dir / "slot.bin";
  const std::string ended = std::to_string(ended_process_id());
  const std::string own = std::to_string(::getpid());
  // The parent serves as a process that is running but is not this one.
  const std::string running = std::to_string(::getppid());
  // A file goes only if its name is a dot, the target's name, ".tmp-" or ".old-", and the plain
  // decimal id of an ended process. A leading zero, a trailing letter or a missing number keeps
  // it. 4294967295 is 2^32 - 1, which would turn into -1 in a 32-bit pid_t, and kill() takes -1 to
  // mean every process it may signal.
  const struct {
    std::string name;
    bool stays;
  } cases[] = {
      {".slot.bin.tmp-" + ended, false},
      {".slot.bin.old-" + ended, false},
      {".slot.bin.tmp-" + own, true},
      {".slot.bin.old-" + own, true},
      {".slot.bin.tmp-" + running, true},
      {".slot.bin.old-1", true},  // running, and perhaps not ours to signal
      {".other.bin.tmp-" + ended, true},
      {".slot.bin.tmp-0" + ended, true},
      {".slot.bin.tmp-" + ended + "x", true},
      {".slot.bin.new-" + ended, true},
      {".slot.bin.tmp-", true},
      {".slot.bin.tmp-4294967295", true},  // no process can have it
      {".slot.bin.tmp-99999999999", true},
      {"slot.bin.tmp-" + ended, true},
      {"slot.bin", true},
  };
  for (const auto& c : cases) write_file(dir / c.name, "x");
  remove_stale_leftovers(target);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(dir / c.name), c.stays);
  }
}

// Stops the process for good at one chosen call, after telling the parent through a pipe.
class StoppingFileSystem : public FileSystem {
 public:
  StoppingFileSystem(int stop_at, int notify) : stop_at_(stop_at), notify_(notify) {}
  int open(const char* path, int flags, mode_t mode) override {
    check();
    return FileSystem::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    check();
    // Writes of at most 1 MiB split a 3 MiB content into three calls, so the child can also be
    // stopped with the temporary file half written.
    return FileSystem::write(fd, data, std::min<size_t>(size, 1 << 20));
  }
  int fsync(int fd) override { return check(), FileSystem::fsync(fd); }
  int close(int fd) override { return check(), FileSystem::close(fd); }
  int link(const char* from, const char* to) override {
    return check(), FileSystem::link(from, to);
  }
  int rename(const char* from, const char* to) override {
    return check(), FileSystem::rename(from, to);
  }
  int unlink(const char* path) override { return check(), FileSystem::unlink(path); }

 private:
  // One counter serves all the overridden calls, and it is checked before the real call: stop_at 3
  // lets two calls happen and the third never starts. The count starts at 1, so a stop_at of 0
  // never matches.
  void check() {
    if (++calls_ != stop_at_) return;
    const char byte = 's';
    // This goes straight to the system and is not counted. The byte tells the parent that the
    // child has reached its stopping point.
    if (::write(notify_, &byte, 1) != 1) ::_exit(3);
    // pause() returns after a handled signal, so the loop keeps the process parked until SIGKILL.
    for (;;) ::pause();
  }
  int stop_at_;
  int notify_;
  int calls_ = 0;
};

// Replaces the target with the two contents in turn for ever; with stop_at 0 it reports each
// finished replace through the pipe instead of stopping.
[[noreturn]] void replace_for_ever(const fs::path& target, const std::array<std::string, 2>& two,
                                   int stop_at, int notify) {
  StoppingFileSystem stopping(stop_at, notify);
  FileSystem& fs = stop_at > 0 ? stopping : posix_file_system();
  // The target starts as two[0], so i = 1 first writes two[1], the 2 MiB content, and then two[0]
  // with 3 MiB. This order gives the 13 and 14 calls that the test counts on.
  for (size_t i = 1;; ++i) {
    // Leaving by _exit keeps the child from returning into the test runner, and the parent can
    // tell it from a death by signal.
    if (!atomic_replace(target, two[i % 2], fs)) ::_exit(2);
    const char byte = 'r';
    if (stop_at == 0 && ::write(notify, &byte, 1) != 1) ::_exit(3);
  }
}

TEST(AtomicReplace, AKillAtAnyMomentLeavesOneWholeContent) {
  TempFolder dir;
  const fs::path target = dir / "slot.bin";
  const std::array<std::string, 2> two = {pattern(3 << 20, 'a'), pattern(2 << 20, 'b')};
  write_file(target, two[0]);

  // Before every call of the first two replaces (13 calls with two 1 MiB writes, then 14 with
  // three), then wherever the child happens to be after a number of finished replaces.
  struct Kill {
    int stop_at;
    int wait_replaces;
  };
  std::vector<Kill> kills;
  // 13 + 14 = 27 stopping points.
  for (int call = 1; call <= 27; ++call) kills.push_back({call, 0});
  for (int n = 1; n <= 6; ++n) kills.push_back({0, n});

  // The folder is shared by all rounds, so each child starts from the target and any leftovers of
  // the kill before.
  for (const Kill& k : kills) {
    SCOPED_TRACE(testing::Message()
                 << "stop at call " << k.stop_at << ", after " << k.wait_replaces << " replaces");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe_fds[0]);
      replace_for_ever(target, two, k.stop_at, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    // A stopped child sends one byte, a running one sends one for each replace: {0, 4} waits for
    // four. The parent has closed its own write end, so a child that exits early ends the read
    // instead of blocking it for ever.
    const int wanted = k.stop_at > 0 ? 1 : k.wait_replaces;
    int got = 0;
    char byte;
    while (got < wanted && ::read(pipe_fds[0], &byte, 1) == 1) ++got;
    ::kill(pid, SIGKILL);
    int status = 0;
    // The target may be read only once the child is gone. Reaping also comes before the check of
    // got, so a failed round leaves no process behind.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(pipe_fds[0]);
    ASSERT_EQ(got, wanted) << "the child ended early";
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string now = file_bytes(target);
    // Comparing with == keeps megabytes of content out of a failure message.
    EXPECT_TRUE(now == two[0] || now == two[1]) << "torn file of " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace velmora::platform
