// Scenes for the tests of evocations: a small level with monsters of chosen kinds, a player at
// full health and magic with one magara, and an interface that records the animations asked for.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sundrelin/magic/evoke.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/error.h"

namespace sundrelin {

class animationRecorder : public gameUI {
 public:
  void TeleportAnimation(tessera::Point, tessera::Point, bool) override { ++teleports; }
  void SwappingAnimation(tessera::Point a, tessera::Point b) override { swaps.push_back({a, b}); }
  void NoiseAnimation(std::span<const tessera::Point> ps) override {
    noise.assign(ps.begin(), ps.end());
  }
  void LOSWavesAnimation(int radius, int variant, tessera::Point p) override {
    waves.push_back({radius * 100 + variant, p});
  }
  void BeamsAnimation(std::span<const tessera::Point> ps, int variant) override {
    beams.assign(ps.begin(), ps.end());
    beamVariant = variant;
  }
  void PlayerGoodEffectAnimation() override { ++goodEffects; }
  void EffectAtPPAnimation() override { ++effectsAtPlayer; }

  int teleports = 0;
  std::vector<std::pair<tessera::Point, tessera::Point>> swaps;
  std::vector<tessera::Point> noise;
  std::vector<std::pair<int, tessera::Point>> waves;  // radius * 100 + variant, centre
  std::vector<tessera::Point> beams;
  int beamVariant = -1;
  int goodEffects = 0;
  int effectsAtPlayer = 0;
};

// A level of rows ('g' creatures, in reading order, become monsters of the given kinds, the rest
// guards), its monsters wandering with nothing to search, the player at full health and magic
// with the magara slots {m, empty, empty}, sight computed and the log and queue empty.
struct magicScene {
  explicit magicScene(const std::vector<std::string_view>& rows, magara m = {},
                      const std::vector<monsterKind>& kinds = {})
      : g(levelOf(rows)) {
    g.md = &ui;
    g.Player.HP = DefaultHealth;
    g.Player.MP = DefaultMPmax;
    g.Player.Magaras = {m, {}, {}};
    for (monster& mon : g.Monsters) {
      const size_t i = static_cast<size_t>(mon.Index);
      if (i < kinds.size()) mon.Kind = kinds[i];
      mon.State = Wandering;
      mon.Search = noPosition;
      mon.Target = mon.P;
      mon.Dir = {1, 0};
      g.Bands.push_back(bandInfo{.Path = {mon.P, mon.P}, .Kind = 0, .Beh = BehWander});
      mon.Band = mon.Index;
    }
    ComputeLOS(g);
    g.Events = {};
    g.Log.clear();
  }
  magicScene(const magicScene&) = delete;
  magicScene& operator=(const magicScene&) = delete;

  // Evokes the first slot.
  tessera::Error Evoke() { return UseMagara(g, 0); }
  const magara& Slot() const { return g.Player.Magaras[0]; }
  std::string LastLog() const { return g.Log.empty() ? "" : g.Log.back().Text; }
  // The queue's events with their turns, in the order they come out.
  std::vector<std::pair<event, int>> Queued() const {
    tessera::rl::EventQueue<event> q = g.Events;
    std::vector<std::pair<event, int>> out;
    while (!q.Empty()) out.push_back(q.PopR());
    return out;
  }
  // The queued events of kind E with their turns.
  template <class E>
  std::vector<std::pair<E, int>> QueuedOf() const {
    std::vector<std::pair<E, int>> out;
    for (const auto& [ev, turn] : Queued()) {
      if (const E* e = std::get_if<E>(&ev)) out.push_back({*e, turn});
    }
    return out;
  }

  animationRecorder ui;
  game g;
};

}  // namespace sundrelin
