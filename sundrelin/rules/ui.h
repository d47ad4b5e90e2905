// The interface model as the rules see it: the game's back reference md, through which rules
// start animations, confirmations and story sequences without depending on the interface.
#pragma once

#include <span>

#include "tessera/grid.h"

namespace sundrelin {

struct game;

// Each hook does nothing unless the model overrides it, so the base itself is the null
// implementation that tests and headless runs use.
class gameUI {
 public:
  virtual ~gameUI() = default;
  // The player's rune flashes when a status ends.
  virtual void StatusEndAnimation() {}
  // The map dissolves into black after a fall into a chasm.
  virtual void AbyssFallAnimation() {}
  virtual void WallExplosionAnimation(tessera::Point) {}
  // The next step of the current level's story sequence.
  virtual void Story() {}
  // Rebuilds the status line's entries.
  virtual void updateStatusInfo() {}
  // Enters the mode that waits for y/N, which calls FallAbyss(FallJumped) on y or Y and logs
  // "No jump, then." on any other key.
  virtual void JumpConfirmation() {}
  // Brings noise, sight, the monsters' sight and the status line up to date after a free move.
  virtual void UpdateMapInfo() {}
  // The player propelled along points, from the player's cell to the landing.
  virtual void PushAnimation(std::span<const tessera::Point>) {}
  virtual void TeleportAnimation(tessera::Point, tessera::Point, bool) {}
  virtual void FoundFakeStairsAnimation() {}
  // The player's rune flashes after a hit.
  virtual void WoundedAnimation() {}
  // A hit brought the player to the last hit points: the end of the turn warns and waits for a
  // confirmation.
  virtual void CriticalHPWarning() {}
  // A rune thrown along points, from the thrower toward the player.
  virtual void MonsterProjectileAnimation(std::span<const tessera::Point>, char32_t, int) {}
  virtual void MonsterJavelinAnimation(std::span<const tessera::Point>) {}
  // Kind 0 is an exploding creature; 1 and 2 are walls blown up.
  virtual void ExplosionAnimation(int, tessera::Point) {}
  // The monster's cell a and the player's cell b trade places.
  virtual void SwappingAnimation(tessera::Point, tessera::Point) {}
  // Sound spreading from the player, then the points where monsters were lured.
  virtual void NoiseAnimation(std::span<const tessera::Point>) {}
  // Light spreading through the player's sight from p to radius; the variant picks the colour.
  virtual void LOSWavesAnimation(int, int, tessera::Point) {}
  // One front of a wave over cells.
  virtual void WaveAnimation(std::span<const tessera::Point>, int) {}
  // Beams along points, from the player outwards; variant 0 sleeping, 1 lignification,
  // 2 obstruction.
  virtual void BeamsAnimation(std::span<const tessera::Point>, int) {}
  // The player's rune glows after a helpful effect.
  virtual void PlayerGoodEffectAnimation() {}
  // An effect centred on the player.
  virtual void EffectAtPPAnimation() {}
  // The newly mapped level is shown.
  virtual void MagicMappingAnimation() {}
  // The game was just saved (or a save was tried): the recording of the run is flushed with it.
  virtual void GameSaved() {}
};

// The game's interface: its back reference, or the null interface when it has none.
gameUI& UI(game& g);

}  // namespace sundrelin
