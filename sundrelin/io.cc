#include "sundrelin/io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sundrelin {

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates dir and its missing parents, each with permissions 0755.
tessera::Error makeDirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : dir) {
    partial /= part;
    const std::string p = partial.string();
    if (isDirectory(p)) continue;
    if (::mkdir(p.c_str(), 0755) == 0) continue;
    // Something that is not a directory stands in the way.
    const int cause = errno == EEXIST ? ENOTDIR : errno;
    if (cause == ENOTDIR && isDirectory(p)) continue;
    return tessera::Error("mkdir " + p + ": " + std::strerror(cause));
  }
  return {};
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

tessera::Error failure(const std::string& cause) {
  return tessera::Error("building data directory: " + cause + "\n");
}

}  // namespace

DataDirResult DataDir() {
  std::filesystem::path base = env("LOCALAPPDATA");
  if (base.empty()) {
    const std::string home = env("HOME");
    // Without a home the directory would land wherever the program was started.
    if (home.empty()) return {"", failure("HOME is not set")};
    base = std::filesystem::path(home) / ".local" / "share";
  }
  const std::filesystem::path dir = (base / "sundrelin").lexically_normal();
  if (tessera::Error err = makeDirs(dir)) return {"", failure(err.Text())};
  return {dir.string(), {}};
}

}  // namespace sundrelin
