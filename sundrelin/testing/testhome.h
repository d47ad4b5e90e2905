// For tests that touch the data directory: environment variables set for a scope, and a fresh
// temporary home whose data directory the game then uses.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace sundrelin {

// Sets or unsets an environment variable for the life of the object.
class scopedEnv {
 public:
  scopedEnv(const char* name, std::optional<std::string> value) : name(name) {
    if (const char* old = std::getenv(name)) before = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~scopedEnv() {
    if (before) {
      ::setenv(name, before->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  scopedEnv(const scopedEnv&) = delete;
  scopedEnv& operator=(const scopedEnv&) = delete;

 private:
  const char* name;
  std::optional<std::string> before;
};

// HOME is a new empty folder and LOCALAPPDATA unset while the object lives; the folder is
// removed at the end.
class testHome {
 public:
  testHome() : root(makeRoot()), local("LOCALAPPDATA", std::nullopt), home("HOME", root.string()) {}
  ~testHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  testHome(const testHome&) = delete;
  testHome& operator=(const testHome&) = delete;

  const std::filesystem::path& Root() const { return root; }
  // The data directory the game uses (not created until the game asks for it).
  std::filesystem::path DataDir() const { return root / ".local/share/sundrelin"; }
  std::filesystem::path File(const std::string& name) const { return DataDir() / name; }

 private:
  static std::filesystem::path makeRoot() {
    char tmpl[] = "/tmp/sundrelin-home-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
  }

  std::filesystem::path root;
  scopedEnv local;
  scopedEnv home;
};

}  // namespace sundrelin
