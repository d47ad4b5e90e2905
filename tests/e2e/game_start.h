// For end-to-end tests of the game: the program with its data directory in a given home, and
// leaving its welcome screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/tmux.h"

namespace e2e {

// The game (SUNDRELIN_BINARY) with args, its data directory below home.
inline SessionOptions GameOptions(const std::string& home, std::vector<std::string> args = {}) {
  SessionOptions o;
  o.Command = {SUNDRELIN_BINARY};
  o.Command.insert(o.Command.end(), args.begin(), args.end());
  o.Env.push_back("HOME=" + home);
  o.Env.push_back("LOCALAPPDATA=");
  return o;
}

// Waits for the welcome screen, leaves it and waits until it is gone. (Its picture has monsters
// of its own: the map is worth looking at only then.)
inline testing::AssertionResult LeaveWelcome(TmuxSession& s) {
  if (!s.Error().empty()) return testing::AssertionFailure() << s.Error();
  if (!s.WaitForText("SUNDRELIN")) {
    return testing::AssertionFailure() << "no welcome screen:\n" << s.Capture();
  }
  s.SendKeys({"Space"});
  if (!s.WaitUntil([](const std::string& screen) {
        return screen.find("SUNDRELIN") == std::string::npos;
      })) {
    return testing::AssertionFailure() << "the welcome screen stays:\n" << s.Capture();
  }
  return testing::AssertionSuccess();
}

}  // namespace e2e
