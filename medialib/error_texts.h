#pragma once

#include <string>

namespace vexmora {

// What the program says when the libraries report an error.

// The text shown when opening `name` failed with `errorCode`.
std::string OpenErrorText(int errorCode, const std::string& name);
// The library's own description of an error code.
std::string ErrorText(int errorCode);
// The text shown when writing the output failed in `what` with `errorCode`:
// "what: Error while writing output (reason)".
std::string WriteErrorText(int errorCode, const std::string& what);

}  // namespace vexmora
