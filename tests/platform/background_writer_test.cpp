#include "platform/background_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_file.h"
#include "tests/fixtures/temp_dir.h"
#include "platform/worker_thread.h"

namespace vexmora {
namespace {

namespace fs = std::filesystem;

std::string Content(const std::string& fileName) { return ReadFileWhole(fileName).Bytes; }

// Contents handed over faster than the disk takes them: whatever was
// written in between, the file ends up with the newest, whole.
TEST(BackgroundWriter, TheFileEndsWithTheNewestContentHandedOver) {
  const test::TTempDir folder;
  const std::string file = folder.File("list.json");
  TBackgroundWriter writer(file);
  std::string last;
  for (int i = 0; i < 300; ++i) {
    last = std::string(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26)) + std::to_string(i);
    writer.Write(last);
    if (i % 100 == 50) {
      ASSERT_TRUE(writer.Flush());
      EXPECT_EQ(Content(file), last);
    }
  }
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(Content(file), last);
  // No temporary of the atomic replacement stays beside it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"list.json"});
}

// Two threads handing over and waiting at once (the sanitizer build of the
// threads checks the hand-over).
TEST(BackgroundWriter, ThreadsHandingOverAndWaitingAtOnceAllSeeTheirContentWritten) {
  const test::TTempDir folder;
  const std::string file = folder.File("list.json");
  TBackgroundWriter writer(file);
  std::vector<std::unique_ptr<TWorkerThread>> threads;
  for (int t = 0; t < 2; ++t) {
    threads.push_back(std::make_unique<TWorkerThread>([&writer, t] {
      for (int i = 0; i < 100; ++i) {
        writer.Write(std::to_string(t) + ":" + std::to_string(i));
        if (i % 10 == 0) {
          EXPECT_TRUE(writer.Flush());
        }
      }
    }));
  }
  for (const auto& thread : threads) thread->Join();
  ASSERT_TRUE(writer.Flush());
  const std::string written = Content(file);
  EXPECT_TRUE(written == "0:99" || written == "1:99") << written;
}

TEST(BackgroundWriter, AFailedWriteIsReportedAndTheNextOneGoesThrough) {
  const test::TTempDir folder;
  const std::string file = folder.File("config/list.json");  // the folder does not exist yet
  TBackgroundWriter writer(file);
  writer.Write("first");
  std::string error;
  EXPECT_FALSE(writer.Flush(&error));
  EXPECT_FALSE(error.empty());
  fs::create_directory(folder.File("config"));
  writer.Write("second");
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(Content(file), "second");
}

TEST(BackgroundWriter, WhatWaitsIsWrittenBeforeTheWriterGoes) {
  const test::TTempDir folder;
  const std::string file = folder.File("list.json");
  {
    TBackgroundWriter writer(file);
    for (int i = 0; i < 20; ++i) writer.Write("content " + std::to_string(i));
  }
  EXPECT_EQ(Content(file), "content 19");
}

// A link to the file in another folder stays a link; the target takes the content.
TEST(BackgroundWriter, WritesThroughASymbolicLinkToItsTarget) {
  const test::TTempDir folder;
  fs::create_directory(folder.File("real"));
  const std::string target = folder.File("real/list.json");
  const std::string link = folder.File("list.json");
  fs::create_symlink(target, link);
  TBackgroundWriter writer(link);
  writer.Write("through the link");
  ASSERT_TRUE(writer.Flush());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Content(target), "through the link");
}

}  // namespace
}  // namespace vexmora
