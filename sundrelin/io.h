// The game's data directory: where it is, and creating it on first use.
#pragma once

#include <string>

#include "tessera/error.h"

namespace sundrelin {

struct DataDirResult {
  std::string Path;
  tessera::Error Err;
};

// LOCALAPPDATA, else $HOME/.local/share, joined with "sundrelin"; created with its parents
// (permissions 0755) when missing.
DataDirResult DataDir();

}  // namespace sundrelin
