// Magaras as data: the 23 kinds with their names, default charges, classes, stated durations and
// descriptions, the magara record, and the random choice of the kinds that levels receive.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessera/rand.h"

namespace sundrelin {

enum magaraKind : int32_t {
  NoMagara = 0,  // the empty slot
  BlinkMagara = 1,
  DigMagara = 2,
  TeleportMagara = 3,
  SwiftnessMagara = 4,
  LevitationMagara = 5,
  FireMagara = 6,
  FogMagara = 7,
  ShadowsMagara = 8,
  NoiseMagara = 9,
  ConfusionMagara = 10,
  SleepingMagara = 11,
  TeleportOtherMagara = 12,
  SwappingMagara = 13,
  ParalysisMagara = 14,
  ObstructionMagara = 15,
  LignificationMagara = 16,
  EnergyMagara = 17,
  TransparencyMagara = 18,
  DisguiseMagara = 19,
  DelayedNoiseMagara = 20,
  DispersalMagara = 21,
  DelayedOricExplosionMagara = 22,
};

inline constexpr int32_t MagaraKindCount = 23;

constexpr bool ValidMagaraKind(int32_t k) { return k >= 0 && k < MagaraKindCount; }

// Which counter of the statistics an evocation feeds.
enum magaraClass : int32_t {
  NoMagaraClass = 0,
  OricMagaraClass = 1,
  FireMagaraClass = 2,
  HarmonicMagaraClass = 3,
};

std::string_view String(magaraKind k);
// The charges of a newly generated magara; 0 for the empty slot.
int32_t DefaultCharges(magaraKind k);
magaraClass Class(magaraKind k);
// Whether evocations also feed the oric teleport counter.
bool IsTeleportMagic(magaraKind k);
// The duration in turns that the description states (the delay for the delayed kinds); 0 for
// kinds without one.
int32_t Duration(magaraKind k);
// The kind's own sentences, in the game's voice, completing "The <name> ".
std::string_view DescText(magaraKind k);

struct magara {
  magaraKind Kind = NoMagara;
  int32_t Charges = 0;

  std::string String() const { return std::string(sundrelin::String(Kind)); }
  // "<name> (<charges>)".
  std::string ShortDesc() const;
  // The description shown by menus: the kind's text, its duration and the charges left.
  std::string Desc() const;

  friend bool operator==(const magara&, const magara&) = default;
};

// The starting magara: a kind drawn from the list 1–16, 18, 20, 19, drawing again while the kind
// is already in generated, with its default charges.
magara RandomStartingMagara(tessera::Rand& rd, std::span<const magaraKind> generated);
// A level's magara: the same over the starting list followed by 17.
magara RandomMagara(tessera::Rand& rd, std::span<const magaraKind> generated);

}  // namespace sundrelin
