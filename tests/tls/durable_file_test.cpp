#include "tls/durable_file.hpp"

#include <gtest/gtest.h>

#include "tls_test_support.hpp"

namespace ravo::tls {
namespace {

namespace fs = std::filesystem;

fs::perms modeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(DurableFile, ReplacesContentAndModeAndLeavesNoTemporary) {
  test::ScratchFolder folder;
  const fs::path file = folder / "ca-key.pem";
  test::writeFile(file, "old content that is longer than the new one");
  fs::permissions(file, fs::perms(0666));

  ASSERT_FALSE(replaceFileDurably(file, "new", fs::perms(0600)));
  EXPECT_EQ(test::readFile(file), "new");
  EXPECT_EQ(modeOf(file), fs::perms(0600));
  EXPECT_FALSE(fs::exists(folder / "ca-key.pem.tmp"));

  // A temporary file left behind by a crash is reused with the right mode.
  test::writeFile(folder / "ca.pem.tmp", "stale");
  fs::permissions(folder / "ca.pem.tmp", fs::perms(0600));
  ASSERT_FALSE(replaceFileDurably(folder / "ca.pem", "cert", fs::perms(0644)));
  EXPECT_EQ(modeOf(folder / "ca.pem"), fs::perms(0644));
  EXPECT_EQ(test::readFile(folder / "ca.pem"), "cert");
}

TEST(DurableFile, AFailedWriteKeepsThePreviousFile) {
  test::ScratchFolder folder;
  const fs::path file = folder / "ca.pem";
  test::writeFile(file, "previous");
  fs::create_directory(folder / "ca.pem.tmp");  // the temporary name cannot be opened as a file

  EXPECT_TRUE(replaceFileDurably(file, "next", fs::perms(0644)));
  EXPECT_EQ(test::readFile(file), "previous");

  EXPECT_TRUE(replaceFileDurably(folder / "missing" / "ca.pem", "next", fs::perms(0644)));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace
}  // namespace ravo::tls
