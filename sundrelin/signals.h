// The subscription that turns an interrupt, termination or hang-up signal into one quit request.
#pragma once

#include "tessera/messages.h"

namespace sundrelin {

// Registers for SIGINT, SIGTERM and SIGHUP while it runs; the first signal posts one MsgQuit (zero
// time) and ends the subscription, as does the stop token. The earlier handlers are restored.
tessera::Effect subSig();

}  // namespace sundrelin
