#include "sundrelin/sharedir.h"

#include <system_error>

namespace sundrelin {

// SUNDRELIN_SHARE_FROM_BINARY, the share folder relative to the binary's folder, is set by the
// build from the install layout.
std::filesystem::path ShareDirOf(const std::filesystem::path& binary) {
  return (binary.parent_path() / SUNDRELIN_SHARE_FROM_BINARY).lexically_normal();
}

std::filesystem::path ShareDir() {
  std::error_code err;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", err);
  if (err) return {};
  return ShareDirOf(binary);
}

}  // namespace sundrelin
