#include "sundrelin/magic/evoke.h"

namespace sundrelin {

tessera::Error UseMagara(game&, int32_t) { return tessera::Error("Magaras cannot be evoked yet."); }

void EquipMagara(game&, int32_t) {}

}  // namespace sundrelin
