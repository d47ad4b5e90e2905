#include "tessera/recording.h"

#include <array>
#include <chrono>

#include "tessera/encoding.h"

namespace tessera {

namespace {

json frameRecord(const Frame& frame) {
  json cells = json::array();
  for (const FrameCell& fc : frame.Cells) cells.push_back(json{{"Cell", fc.Cell}, {"P", fc.P}});
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(frame.Time.time_since_epoch()).count();
  return json{{"Time", nanos},
              {"Cells", std::move(cells)},
              {"Width", frame.Width},
              {"Height", frame.Height}};
}

class frameEncoder : public FrameRecorder {
 public:
  explicit frameEncoder(Writer& writer) : gzw(writer) {}

  Error Encode(const Frame& frame) override {
    const std::vector<uint8_t> record = json::to_cbor(frameRecord(frame));
    const auto n = static_cast<uint32_t>(record.size());
    const std::array<uint8_t, 4> length = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n >> 16),
                                           static_cast<uint8_t>(n >> 24)};
    if (Error err = gzw.Write(length)) return err;
    return gzw.Write(record);
  }

  Error Close() override { return gzw.Close(); }

 private:
  GzipWriter gzw;
};

}  // namespace

std::unique_ptr<FrameRecorder> newFrameEncoder(Writer& writer) {
  return std::make_unique<frameEncoder>(writer);
}

}  // namespace tessera
