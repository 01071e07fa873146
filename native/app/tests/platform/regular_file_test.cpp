/*
 * Exercises reading a file whole into memory under a byte cap, with a policy for symbolic links.
 * Each test fills a temporary folder of its own, reads from it by path, and compares either the
 * bytes or the error's kind and system code. The code is 0 for the two refusals that rest on size
 * or on the file being a FIFO.
 */
#include "regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "temp_folder.h"

namespace velmora::platform {
namespace {

using Kind = FileReadError::Kind;

TEST(ReadRegularFile, ReadsWholeFilesUpToTheCap) {
  TempFolder dir;
  const std::string big(200'000, 'x');  // larger than the first read
  write_file(dir / "small", "abc");
  write_file(dir / "empty", "");
  write_file(dir / "big", big);
  // The cap is inclusive: 3 bytes fit a cap of 3, and an empty file fits a cap of 0.
  const struct {
    const char* name;
    size_t cap;
    std::string bytes;
  } cases[] = {{"small", 100, "abc"}, {"small", 3, "abc"}, {"empty", 0, ""}, {"big", 200'000, big}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " cap " << c.cap);
    const auto got = read_regular_file(dir / c.name, c.cap, LinkPolicy::Refuse);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.bytes);
  }
}

TEST(ReadRegularFile, RefusesWhatIsNotAWholeRegularFile) {
  TempFolder dir;
  write_file(dir / "file", "abcd");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not block the reader
  std::filesystem::create_symlink(dir / "file", dir / "link");
  // The four-byte file fails at cap 3, one below its size. "file/below" uses that file as a
  // folder, hence ENOTDIR.
  const struct {
    const char* name;
    size_t cap;
    LinkPolicy links;
    Kind kind;
    int code;
  } cases[] = {
      {"file", 3, LinkPolicy::Refuse, Kind::TooLarge, 0},
      {"folder", 100, LinkPolicy::Refuse, Kind::Directory, EISDIR},
      {"fifo", 100, LinkPolicy::Refuse, Kind::NotRegular, 0},
      {"missing", 100, LinkPolicy::Refuse, Kind::System, ENOENT},
      {"file/below", 100, LinkPolicy::Refuse, Kind::System, ENOTDIR},
      {"link", 100, LinkPolicy::Refuse, Kind::System, ELOOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_regular_file(dir / c.name, c.cap, c.links);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, c.kind);
    EXPECT_EQ(got.error().code, c.code);
  }
}

TEST(ReadRegularFile, FollowsALinkWhenAsked) {
  TempFolder dir;
  write_file(dir / "file", "abcd");
  std::filesystem::create_symlink(dir / "file", dir / "link");
  const auto got = read_regular_file(dir / "link", 100, LinkPolicy::Follow);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "abcd");
}

}  // namespace
}  // namespace velmora::platform
