#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "medialib/loader.h"

namespace vexmora::test {

// A task reset and ready to take settings.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries))
        << TFFmpegLoader::Instance().LastErrMsg();
    Task.ResetTask();
    ASSERT_NE(Task.Options(), nullptr);
  }

  TCustomFFmpeg Task;
};

// Runs `call` and returns the message of the FFmpegException it raised, or
// "(no exception)".
template <typename TCall>
std::string RaisedMessage(TCall call) {
  try {
    call();
  } catch (const FFmpegException& error) {
    return error.what();
  }
  return "(no exception)";
}

}  // namespace vexmora::test
