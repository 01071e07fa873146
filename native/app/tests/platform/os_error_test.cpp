#include "os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velmora::platform {
namespace {

TEST(OsError, ReasonIsTheMessageAndTheCode) {
  EXPECT_EQ(os_error_reason(ENOENT), "No such file or directory (os error 2)");
  // A code without a message of its own still says which code it was.
  EXPECT_EQ(os_error_reason(222), "Unknown error 222 (os error 222)");
}

TEST(OsError, NotFoundIsAMissingEntryOrAFileInAFolderPlace) {
  const struct {
    int code;
    bool not_found;
  } cases[] = {{ENOENT, true}, {ENOTDIR, true}, {EACCES, false}, {EISDIR, false}, {ELOOP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(is_not_found(c.code), c.not_found);
  }
}

}  // namespace
}  // namespace velmora::platform
