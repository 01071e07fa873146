/*
 * Runs LineReader and write_line against real descriptors, and escape_controls against plain
 * strings. Reader tests put bytes into a temporary file or a pipe and collect the lines through
 * read_all, which stops at the end of input or the first failure. The pipe tests with a second
 * thread make one side non-blocking, so that reads or writes can find the pipe empty or full.
 * There the write end must be closed before the reading side can see the end and finish.
 */
#include "line_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace velmora::mcp {
namespace {

// A descriptor positioned at the start of `bytes`; a regular file never blocks a reader.
class InputFile {
 public:
  explicit InputFile(const std::string& bytes) : file_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // The reader uses the descriptor, not the stream, so buffered bytes must reach the file before
    // the offset is rewound.
    std::fflush(file_);
    ::lseek(fileno(file_), 0, SEEK_SET);
  }
  ~InputFile() { std::fclose(file_); }
  // Valid only while this object lives, since the destructor closes the descriptor with the
  // stream.
  int fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

struct Read {
  std::string text;
  bool over_limit;
};

// Every line up to the end, or up to the first failure (returned beside the lines).
std::vector<Read> read_all(LineReader& reader, std::string* failure) {
  // Two layers come back from next(): an outer one without a value is a failure, an inner one
  // without a value is the end. On a normal end `failure` is left untouched, so callers see their
  // empty string.
  std::vector<Read> lines;
  for (;;) {
    auto line = reader.next();
    if (!line) {
      *failure = line.error();
      return lines;
    }
    if (!line->has_value()) return lines;
    lines.push_back({(*line)->text, (*line)->over_limit});
  }
}

TEST(LineReader, SplitsLinesAndRemovesLineEnds) {
  InputFile in("a\nb\r\nc\rd\n\n\r\ne");
  LineReader reader(in.fd());
  std::string failure;
  const auto lines = read_all(reader, &failure);
  EXPECT_EQ(failure, "");
  // A lone carriage return stays; the last line needs no line feed.
  const std::vector<std::string> expected = {"a", "b", "c\rd", "", "", "e"};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i].text, expected[i]) << i;
  // Asking again after the end gives the end again, not a failure.
  auto after = reader.next();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->has_value());
}

TEST(LineReader, LimitCountsTheLineWithoutItsEnd) {
  InputFile in("abcd\nabcde\nabcd\r\nabcd\r\r\nabc\r");
  LineReader reader(in.fd(), 4);
  std::string failure;
  const auto lines = read_all(reader, &failure);
  ASSERT_EQ(lines.size(), 5u);
  const struct {
    std::string text;
    bool over;
  } expected[] = {{"abcd", false}, {"", true}, {"abcd", false}, {"", true}, {"abc\r", false}};
  // With a limit of 4, "abcd\r\n" fits because its line end is not counted. "abcd\r\r\n" loses
  // only one carriage return and is 5 bytes long, so it is over. The final "abc\r" has no line
  // feed, keeps its carriage return and fits exactly.
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].over_limit, expected[i].over);
    if (!expected[i].over) {
      EXPECT_EQ(lines[i].text, expected[i].text);
    }
    // Even an over-long line holds at most one byte more than the limit.
    EXPECT_LE(lines[i].text.size(), 5u);
  }
}

TEST(LineReader, FullSizeLinesAcrossManyReads) {
  const std::string at_limit(MAX_REQUEST_BYTES, 'x');
  const std::string huge(3 * MAX_REQUEST_BYTES, 'y');
  InputFile in(at_limit + "\r\n" + at_limit + "z\n" + huge + "\nnext\n");
  LineReader reader(in.fd());
  std::string failure;
  const auto lines = read_all(reader, &failure);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].over_limit);
  EXPECT_EQ(lines[0].text, at_limit);
  EXPECT_TRUE(lines[1].over_limit);
  EXPECT_TRUE(lines[2].over_limit);
  // An over-long line is consumed, not held.
  EXPECT_LE(lines[2].text.size(), MAX_REQUEST_BYTES + 1);
  EXPECT_EQ(lines[3].text, "next");
}

TEST(LineReader, BytesThatAreNotUtf8EndTheInput) {
  // good_lines counts the lines returned before the failure. The bad line itself is not among
  // them, and neither is "never" after it.
  const struct {
    std::string in;
    size_t good_lines;
  } cases[] = {
      {"ok\n\xFF\nnever\n", 1},
      {"\xC3\n", 0},    // cut short by the line feed
      {"ok\n\xC3", 1},  // cut short by the end of input
      // Past the part that is kept. Appended rather than added: GCC 12 reports an out-of-bounds
      // copy, which cannot happen, inside std::string's operator+ here.
      {std::string(2 * MAX_REQUEST_BYTES, 'x').append("\xFF\n"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.good_lines);
    InputFile in(c.in);
    LineReader reader(in.fd());
    std::string failure;
    const auto lines = read_all(reader, &failure);
    EXPECT_EQ(lines.size(), c.good_lines);
    EXPECT_EQ(failure, INVALID_UTF8_TEXT);
  }
}

TEST(LineReader, ReportsTheSystemTextOfAFailedRead) {
  // A directory opens for reading, but read() on it fails, which gives a read error without any
  // special setup.
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  LineReader reader(dir);
  auto line = reader.next();
  ::close(dir);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), "Is a directory");
}

TEST(WriteLine, WritesTheLineAndReportsAClosedReader) {
  // Otherwise writing to a pipe whose reader is closed would kill the test process by signal
  // instead of returning an error.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_TRUE(write_line(fds[1], "{}"));
  char buf[8] = {};
  ASSERT_EQ(::read(fds[0], buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "{}\n");
  ::close(fds[0]);
  auto failed = write_line(fds[1], "{}");
  ::close(fds[1]);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Broken pipe");
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether the read finds the pipe empty depends on the scheduler; the lines read must not.
TEST(LineReader, WaitsForDataOnANonBlockingDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  set_nonblocking(fds[0]);
  std::thread writer([w = fds[1]] {
    // The parts do not match the lines: "a" arrives without its end, and "\nb" ends it and starts
    // the next. A reader that took an empty pipe for the end or a failure would lose lines here.
    for (const std::string part : {"a", "\nb", "\n"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)!::write(w, part.data(), part.size());
    }
    ::close(w);
  });
  LineReader reader(fds[0]);
  std::string failure;
  const auto lines = read_all(reader, &failure);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[1].text, "b");
}

TEST(WriteLine, WritesWholeLinesIntoAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  set_nonblocking(fds[1]);
  (void)::fcntl(fds[1], F_SETPIPE_SZ, 4096);  // a small pipe fills often; best effort
  const std::string filler(100, 'f');
  // Each write is small enough for the pipe to take it whole or refuse it, so the pipe ends up
  // holding only complete fillers.
  while (::write(fds[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  std::string received;
  std::thread drainer([r = fds[0], &received] {
    char buf[1000];  // small reads keep the writer meeting a full pipe
    for (ssize_t n; (n = ::read(r, buf, sizeof buf)) != 0;) {
      if (n > 0) received.append(buf, static_cast<size_t>(n));
    }
  });
  std::string line(300'000, 'x');
  // Varying letters at intervals let the comparison notice pieces that are lost, repeated or out
  // of order, which a run of one letter could hide.
  for (size_t i = 0; i < line.size(); i += 997) line[i] = static_cast<char>('a' + i % 26);
  const auto first = write_line(fds[1], line);
  const auto second = write_line(fds[1], "{}");
  ::close(fds[1]);
  // The drainer stops only when read returns 0, so the write end is closed first. `received` is
  // not touched here until the join.
  drainer.join();
  ::close(fds[0]);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  ASSERT_GE(received.size(), filler.size());
  // The 4 bytes are the line feed after the long line and the three of "{}\n"; what remains in
  // front is filler.
  const size_t filled = received.size() - line.size() - 4;
  EXPECT_EQ(filled % filler.size(), 0u);
  EXPECT_TRUE(received.substr(filled) == line + "\n{}\n");
}

// Backslashes already present are not doubled, and the stray C2 at the end of the last case passes
// through. The explicit length in the NUL case keeps the string from ending at that byte.
TEST(EscapeControls, EveryControlCharacterBecomesAnEscape) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"/home/u/saves", "/home/u/saves"},
      {"a\nb", "a\\nb"},
      {"\r\t", "\\r\\t"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x1B[31m\x7F", "\\u001b[31m\\u007f"},
      {"\xC2\x85|\xC2\x9F|\xC2\xA0", "\\u0085|\\u009f|\xC2\xA0"},  // C1 controls, then NBSP
      {"\\n stays", "\\n stays"},
      {"\xC3\xA9\xEF\xBF\xBD\xC2", "\xC3\xA9\xEF\xBF\xBD\xC2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(escape_controls(c.in), c.out);
  }
}

}  // namespace
}  // namespace velmora::mcp
