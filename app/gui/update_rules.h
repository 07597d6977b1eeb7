#pragma once

// The update check and the help links without a window: the program's build
// number, what the server's answer means, and the web addresses, all made
// from one base address (scheme and host) of the product's web server.

#include <cstdint>
#include <string>

namespace vexmora {

// This program's build, a date written as YYYYMMDD.
inline constexpr int64_t ProgramBuildNumber = 20100322;

// The settings-file key that overrides the built-in server address.
inline constexpr const char* UpdateServerKey = "UpdateServer";

enum class TUpdateAnswer {
  Newer,   // a newer build exists
  Latest,  // this build is the newest (or newer than the server's)
  Error,   // the answer is not a build number
};

// The body of the update resource: one decimal integer (white space around
// it is allowed), compared with ProgramBuildNumber.
TUpdateAnswer JudgeUpdateAnswer(const std::string& body);

// The base address from the settings file when it names one, else the
// built-in one; without a trailing '/'.
std::string UpdateServerBase(const std::string& settingsFile, const std::string& builtIn);

std::string UpdateInfoAddress(const std::string& base);    // the update resource
std::string DownloadPageAddress(const std::string& base);  // where a new build is offered
std::string ProductPageAddress(const std::string& base);   // the product page, all in lower case

}  // namespace vexmora
