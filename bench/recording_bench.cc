// The frame recording: the cost of recording one frame (one changed cell, a full 80x24 screen)
// and the compressed bytes it adds, against a recorder that builds a json document per frame as
// the baseline; a run's mix of frames, with the flushes that keep the recording durable, into
// memory and into a file; and decoding speed in frames per second.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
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
  Error Sync() override {
    ++Syncs;
    return {};
  }
  size_t Bytes = 0;
  size_t Syncs = 0;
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
  Error Flush() override { return gzw.Flush(); }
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
  Error Flush() override { return enc->Flush(); }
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

// The frames of a stretch of play, as the game draws them: turns a key apart that change a few
// dozen cells, runs of animation frames 25 ms apart, and now and then the whole screen (a menu, a
// new level).
std::vector<Frame> playFrames() {
  const Frame full = fullScreen();
  std::vector<Frame> frames;
  Time t = start;
  for (int i = 0; i < 600; ++i) {
    const bool animating = i % 20 >= 14;
    t += std::chrono::milliseconds(animating ? 25 : 250);
    Frame f{t, {}, 80, 24};
    if (i % 100 == 0) {
      f.Cells = full.Cells;
    } else {
      const int changed = animating ? 6 : 40;
      for (int c = 0; c < changed; ++c) f.Cells.push_back(full.Cells[(i * 37 + c * 11) % 1920]);
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

// Records the play frames over and over, the time running on, into w; reports the compressed
// bytes per frame.
void recordPlay(benchmark::State& state, Writer& w, const std::function<size_t()>& bytes) {
  std::vector<Frame> frames = playFrames();
  const auto span = frames.back().Time - start + std::chrono::milliseconds(250);
  auto enc = newFrameEncoder(w);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(enc->Encode(frames[i]));
    frames[i].Time += span;
    i = (i + 1) % frames.size();
  }
  enc->Close();
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes()) / static_cast<double>(state.iterations()));
}

void BM_RecordPlay(benchmark::State& state) {
  countingWriter out;
  recordPlay(state, out, [&] { return out.Bytes; });
  state.counters["flushes/frame"] =
      benchmark::Counter(static_cast<double>(out.Syncs) / static_cast<double>(state.iterations()));
}

// The same into a file, synced to disk on the writer's own task as the game's recording is.
void BM_RecordPlayToFile(benchmark::State& state) {
  char path[] = "/tmp/recording_bench_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  ::unlink(path);
  {
    SyncedFileWriter out(fd);
    recordPlay(state, out, [&] { return static_cast<size_t>(::lseek(fd, 0, SEEK_END)); });
  }
  ::close(fd);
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
BENCHMARK(BM_RecordPlay);
BENCHMARK(BM_RecordPlayToFile)->UseRealTime();
BENCHMARK(BM_DecodeTypical);
BENCHMARK(BM_DecodeFullScreens);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
