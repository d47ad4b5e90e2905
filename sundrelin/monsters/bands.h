// The band table: each row is one monster of a kind, or a group of two of one kind; rows 36 to
// 52 are the bands of the special rooms and of the Crazy Imp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sundrelin/monsters/monster.h"

namespace sundrelin {

struct bandRow {
  monsterKind Kind = MonsGuard;
  int32_t Count = 1;
};

inline constexpr std::array<bandRow, MonsterBandCount> monsterBands = {{
    {MonsGuard},
    {MonsHighGuard},
    {MonsYack},
    {MonsOricCelmist},
    {MonsHarmonicCelmist},
    {MonsSatowalgaPlant},
    {MonsBlinkingFrog},
    {MonsFarmerWorm},
    {MonsMirrorSpecter},
    {MonsDog},
    {MonsExplosiveNadre},
    {MonsWingedMilfid},
    {MonsMadNixe},
    {MonsTreeMushroom},
    {MonsEarthDragon},
    {MonsKerejat},
    {MonsVampire},
    {MonsTinyHarpy},
    {MonsHazeCat},
    {MonsAcidMound},
    {MonsSpider},
    // Groups.
    {MonsGuard, 2},
    {MonsYack, 2},
    {MonsBlinkingFrog, 2},
    {MonsDog, 2},
    {MonsTreeMushroom, 2},
    {MonsSpider, 2},
    {MonsHazeCat, 2},
    {MonsSatowalgaPlant, 2},
    {MonsFarmerWorm, 2},
    {MonsOricCelmist, 2},
    {MonsHarmonicCelmist, 2},
    {MonsVampire, 2},
    {MonsMadNixe, 2},
    {MonsExplosiveNadre, 2},
    {MonsWingedMilfid, 2},
    // Special bands.
    {MonsVampire},
    {MonsMadNixe},
    {MonsWingedMilfid},
    {MonsOricCelmist},
    {MonsHarmonicCelmist},
    {MonsHighGuard},
    {MonsTinyHarpy},
    {MonsTreeMushroom},
    {MonsMirrorSpecter},
    {MonsAcidMound},
    {MonsHazeCat},
    {MonsSpider},
    {MonsBlinkingFrog},
    {MonsExplosiveNadre},
    {MonsYack},
    {MonsDog},
    {MonsCrazyImp},
}};

static_assert([] {
  for (size_t b = 0; b < monsterBands.size(); ++b) {
    if ((monsterBands[b].Count > 1) != IsGroupBand(static_cast<monsterBand>(b))) return false;
  }
  return true;
}());

// The kinds of the band row b, each repeated by its count.
inline std::vector<monsterKind> GenBand(monsterBand b) {
  const bandRow& row = monsterBands.at(static_cast<size_t>(b));
  return std::vector<monsterKind>(static_cast<size_t>(row.Count), row.Kind);
}

}  // namespace sundrelin
