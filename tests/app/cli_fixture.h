#pragma once

// vexmora-cli run as a child process with a program folder, input and output
// folders of the test's own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "medialib/loader.h"
#include "profiles/output_names.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder.File("program/Languages"));
    fs::copy_file(VEXMORA_TEST_PROFILE_FILE, Folder.File("program/VXMRA.qzt"));
    fs::copy_file(VEXMORA_TEST_LANGUAGE_FILE, Folder.File("program/Languages/En.lang"));
    setenv("VEXMORA_PROGRAM_FOLDER", Folder.File("program").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Whatever the libraries cache or configure stays out of the user's home.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      setenv(variable, Folder.File(std::string("home/") + variable).c_str(), 1);
    fs::create_directories(Folder.File("in"));
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries));
  }

  std::string MakeFlv(const std::string& name, double seconds = 1.0) {
    TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = seconds;
    return WriteFlv(params, Folder.File("in/" + name));
  }

  void WriteSettings(const std::string& text) {
    std::ofstream(Folder.File("program/Options.kjs")) << "[Options]\n" << text;
  }

  std::vector<std::string> TemporariesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(TemporaryOutputPrefix, 0) == 0)
        names.push_back(entry.path().string());
    return names;
  }

  TTempDir Folder;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace vexmora::test
