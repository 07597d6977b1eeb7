#pragma once

#include <string>

namespace vexmora {

// Lines telling which media libraries the program runs with and whether the
// converter's library set loads.
std::string LibraryReport();

}  // namespace vexmora
