// The soak player: whole games played from a seed by a policy that mixes random input (every bound
// key, menu and confirmation answers, mouse clicks on the map and the status line) with purposeful
// play (walking to the stairs and down them, resting), checking the record's invariants after
// every message and a save and load round trip every 100 turns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sundrelin/interface/model.h"
#include "tessera/rand.h"

namespace soak {

struct SoakResult {
  int64_t Turns = 0;  // game turns played, over every game of the seed
  int32_t Games = 0;  // games begun (a resumed one is not counted again)
  int32_t Deepest = 0;
  int32_t LongestGame = 0;          // in turns
  std::string Failure;              // empty when every check held
  std::vector<std::string> Inputs;  // every message given to the model, one a line
};

class SoakPlayer {
 public:
  // The game's data directory must be a fresh one of this player's own.
  explicit SoakPlayer(uint64_t seed);

  // Plays until at least turns game turns passed or a check failed.
  SoakResult Run(int64_t turns);

  // Called with the game whenever it reaches a depth no game of this player reached before.
  std::function<void(const sundrelin::game&)> OnNewDepth;
  // Called with the game whenever its turn counter changed.
  std::function<void(const sundrelin::game&)> OnTurn;

 private:
  void newGame();
  // Gives msg to the model as the application loop would, then draws and plays out animations.
  void send(const tessera::Msg& msg, std::string description);
  void step();
  void randomInput();
  void purposefulInput();
  void answerPrompt();
  void key(const tessera::Key& k);
  // The first key the normal-mode table binds to a.
  tessera::Key keyFor(sundrelin::action a) const;
  // The key of the first step towards the nearest stairs, or the seal stone while they are
  // sealed; empty when none is reachable.
  tessera::Key towardsStairs() const;
  void check();
  void roundTrip();
  void gameEnded();

  tessera::Rand rd;
  std::unique_ptr<sundrelin::model> md;
  std::vector<tessera::Key> allKeys;
  SoakResult result;
  int32_t lastRoundTrip = 0;
  int32_t stalled = 0;  // steps since the turn last changed
  int32_t lastTurn = 0;
  int32_t resting = 0;  // waits left in a rest
};

}  // namespace soak
