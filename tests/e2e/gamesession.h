// The game in a test's own home: a game that the test prepared, saved where the program resumes
// it, and the program started past its welcome screen.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/tmux.h"

namespace e2e {

// Writes g as the saved game of the data directory dataDir, which is made when missing.
inline testing::AssertionResult WriteSavedGame(const sundrelin::game& g,
                                               const std::filesystem::path& dataDir) {
  const sundrelin::EncodedBytes save = sundrelin::GameSave(g);
  if (save.Err) return testing::AssertionFailure() << "encoding the save: " << save.Err.Text();
  std::filesystem::create_directories(dataDir);
  std::ofstream out(dataDir / "save", std::ios::binary);
  out.write(reinterpret_cast<const char*>(save.Bytes.data()),
            static_cast<std::streamsize>(save.Bytes.size()));
  if (!out) return testing::AssertionFailure() << "writing " << (dataDir / "save");
  return testing::AssertionSuccess();
}

// Runs the game with args and home as its home, and leaves the welcome screen.
inline testing::AssertionResult StartPastWelcome(std::unique_ptr<TmuxSession>& s,
                                                 const std::filesystem::path& home,
                                                 std::vector<std::string> args = {}) {
  s = std::make_unique<TmuxSession>(GameOptions(home.string(), std::move(args)));
  return LeaveWelcome(*s);
}

}  // namespace e2e
