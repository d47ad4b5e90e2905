// The frame recording: the cost of recording one frame (one changed cell, a full 80x24 screen)
// and the compressed bytes it adds, against a recorder that builds a json document per frame as
// the baseline; and decoding speed in frames per second.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_counter.h"
#include "benchmark/benchmark.h"
#include "tessera/encoding.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

using benchsupport::allocations;

namespace tessera {
namespace {

class countingWriter : public Writer {
 public:
  Error Write(std::span<const uint8_t> data) override {
    Bytes += data.size();
    return {};
  }
  size_t Bytes = 0;
};

const Time start = Time(std::chrono::seconds(1700000000));

// A map-like screen: walls, floor and a few creatures in a handful of styles.
Frame fullScreen() {
  Frame f{start, {}, 80, 24};
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      const int32_t k = (x * 7 + y * 13) % 29;
      const int32_t rune = k < 9 ? '#' : k < 25 ? '.' : 'a' + k;
      f.Cells.push_back({{rune, {Color(k % 4 + 1), Color(k % 3), 0}}, {x, y}});
    }
  }
  return f;
}

// The recorder as it was first written: a json document per frame, then its CBOR.
class documentEncoder : public FrameRecorder {
 public:
  explicit documentEncoder(Writer& w) : gzw(w) {}
  Error Encode(const Frame& frame) override {
    json cells = json::array();
    for (const FrameCell& fc : frame.Cells) cells.push_back(json{{"Cell", fc.Cell}, {"P", fc.P}});
    const json record = {{"Time", frame.Time.time_since_epoch().count()},
                         {"Cells", std::move(cells)},
                         {"Width", frame.Width},
                         {"Height", frame.Height}};
    const std::vector<uint8_t> bytes = json::to_cbor(record);
    const auto n = static_cast<uint32_t>(bytes.size());
    const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    if (Error err = gzw.Write(length)) return err;
    return gzw.Write(bytes);
  }
  Error Close() override { return gzw.Close(); }

 private:
  GzipWriter gzw;
};

// Records frame after frame, changing `changes` cells and the time between frames as a game
// does, and reports the compressed bytes and the allocations per frame.
template <class Encoder>
void record(benchmark::State& state, Frame frame, int changes) {
  countingWriter out;
  Encoder enc(out);
  enc.Encode(frame);  // warm: buffers reach their size
  const long before = allocations.load();
  const size_t bytesBefore = out.Bytes;
  int i = 0;
  for (auto _ : state) {
    for (int c = 0; c < changes; ++c) {
      FrameCell& fc = frame.Cells[static_cast<size_t>(i * 31 + c * 17) % frame.Cells.size()];
      fc.Cell.Rune = 'A' + (i + c) % 26;
    }
    frame.Time += std::chrono::milliseconds(16);
    ++i;
    benchmark::DoNotOptimize(enc.Encode(frame));
  }
  const long allocs = allocations.load() - before;
  enc.Close();
  const auto n = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / n);
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(out.Bytes - bytesBefore) / n);
}

class directEncoder : public FrameRecorder {
 public:
  explicit directEncoder(Writer& w) : enc(newFrameEncoder(w)) {}
  Error Encode(const Frame& frame) override { return enc->Encode(frame); }
  Error Close() override { return enc->Close(); }

 private:
  std::unique_ptr<FrameRecorder> enc;
};

Frame oneCell() { return {start, {{{'@', {1, 0, 0}}, {40, 12}}}, 80, 24}; }

void BM_RecordOneCell(benchmark::State& state) { record<directEncoder>(state, oneCell(), 1); }
void BM_RecordFullScreen(benchmark::State& state) {
  record<directEncoder>(state, fullScreen(), 20);
}
void BM_RecordOneCellDocument(benchmark::State& state) {
  record<documentEncoder>(state, oneCell(), 1);
}
void BM_RecordFullScreenDocument(benchmark::State& state) {
  record<documentEncoder>(state, fullScreen(), 20);
}

// A recording of a run: turns that change a few dozen cells, and a full screen now and then.
std::vector<uint8_t> typicalRecording(int frames, bool allFull) {
  BytesWriter out;
  auto enc = newFrameEncoder(out);
  const Frame full = fullScreen();
  for (int i = 0; i < frames; ++i) {
    Frame f{start + std::chrono::milliseconds(100 * i), {}, 80, 24};
    if (allFull || i % 50 == 0) {
      f.Cells = full.Cells;
    } else {
      for (int c = 0; c < 30; ++c) f.Cells.push_back(full.Cells[(i * 37 + c * 11) % 1920]);
    }
    enc->Encode(f);
  }
  enc->Close();
  return out.Bytes;
}

void decode(benchmark::State& state, bool allFull) {
  constexpr int frames = 1000;
  const std::vector<uint8_t> bytes = typicalRecording(frames, allFull);
  Frame f;
  for (auto _ : state) {
    BytesReader rd(bytes);
    FrameDecoderResult dec = NewFrameDecoder(rd);
    int n = 0;
    while (!dec.Decoder.Decode(&f)) ++n;
    if (n != frames) state.SkipWithError("frames lost");
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["recording bytes"] = static_cast<double>(bytes.size());
}

void BM_DecodeTypical(benchmark::State& state) { decode(state, false); }
void BM_DecodeFullScreens(benchmark::State& state) { decode(state, true); }

BENCHMARK(BM_RecordOneCell);
BENCHMARK(BM_RecordFullScreen);
BENCHMARK(BM_RecordOneCellDocument);
BENCHMARK(BM_RecordFullScreenDocument);
BENCHMARK(BM_DecodeTypical);
BENCHMARK(BM_DecodeFullScreens);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
