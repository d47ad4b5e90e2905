// The recording of flushed frames: one gzip stream holding one record per frame, in the order
// of flushing. Each record is a little-endian 32-bit length followed by that many bytes of the
// frame's record encoding.
#pragma once

#include <memory>

#include "tessera/app.h"
#include "tessera/error.h"
#include "tessera/stream.h"

namespace tessera {

// The App's recorder: made by NewApp when a frame writer is given.
std::unique_ptr<FrameRecorder> newFrameEncoder(Writer& writer);

}  // namespace tessera
