// The invariants of a game record that hold after every turn, whatever was played.
#pragma once

#include <string>

#include "sundrelin/interface/model.h"

namespace soak {

// An empty text when every invariant holds and every value is one a save may hold, else what is
// broken.
std::string CheckInvariants(const sundrelin::model& md);

}  // namespace soak
