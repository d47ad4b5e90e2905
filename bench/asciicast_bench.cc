// Exporting a long game's recording as an asciicast: frames per second (decoding included, as the
// export does it), and the size of the cast, plain and gzip-compressed as it is often shared,
// against the size of the recording.
#include <array>
#include <chrono>
#include <vector>

#include "benchmark/benchmark.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/replay_export.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/asciicast.h"
#include "tessera/encoding.h"
#include "tessera/framediff.h"
#include "tessera/rand.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

namespace sundrelin {
namespace {

class countingWriter : public tessera::Writer {
 public:
  tessera::Error Write(std::span<const uint8_t> data) override {
    Bytes += data.size();
    return {};
  }
  size_t Bytes = 0;
};

struct longGame {
  std::vector<uint8_t> Recording;
  int Frames = 0;
};

// A game on a generated first level: a random walk of moves (bumps into walls log their
// messages), with the help page and the message history opened and closed now and then, one
// key every 150 ms.
longGame recordLongGame(int keys) {
  const testHome home;
  ProcessRand().Seed(42);
  model md(tessera::NewGrid(80, 24));
  InitLevel(md.g, 42);
  md.mode = modeNormal;
  tessera::BytesWriter out;
  auto enc = tessera::newFrameEncoder(out);
  tessera::frameDiff diff;
  tessera::Rand rnd(7);
  constexpr std::array<const char*, 4> moves = {"h", "j", "k", "l"};
  constexpr std::array<const char*, 4> pages = {"?", "Escape", "m", "x"};
  tessera::Time t = tessera::Time(std::chrono::seconds(1700000000));
  longGame game;
  tessera::Frame first = diff.computeFrame(md.Draw(), true);
  first.Time = t;
  enc->Encode(first);
  for (int i = 0; i < keys; ++i) {
    const char* key = i % 100 < 4 ? pages[static_cast<size_t>(i % 100)] : moves[rnd.IntN(4)];
    md.Update(tessera::MsgKeyDown{key, {}, {}});
    tessera::Frame f = diff.computeFrame(md.Draw(), false);
    t += std::chrono::milliseconds(150);
    f.Time = t;
    if (f.Cells.empty()) continue;
    enc->Encode(f);
    ++game.Frames;
  }
  enc->Close();
  game.Recording = std::move(out.Bytes);
  return game;
}

// The export of the real program, into out.
void exportCast(const longGame& game, tessera::Writer& out) {
  tessera::BytesReader rd(game.Recording);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  tessera::CastWriter cast(
      out, {80, 24, "Sundrelin", "xterm-256color", std::chrono::seconds(2), CastStyleOf});
  for (tessera::Frame f; !dec.Decoder.Decode(&f);) cast.Add(f);
  cast.Finish();
}

void BM_ExportLongGame(benchmark::State& state) {
  const longGame game = recordLongGame(static_cast<int>(state.range(0)));
  size_t castBytes = 0;
  for (auto _ : state) {
    countingWriter out;
    exportCast(game, out);
    castBytes = out.Bytes;
  }
  tessera::BytesWriter plain;
  exportCast(game, plain);
  countingWriter compressed;
  tessera::GzipWriter gz(compressed);
  gz.Write(plain.Bytes);
  gz.Close();
  const auto frames = static_cast<double>(game.Frames + 1);
  state.counters["frames"] = frames;
  state.counters["frames/s"] = benchmark::Counter(frames * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["recording_bytes"] = static_cast<double>(game.Recording.size());
  state.counters["cast_bytes"] = static_cast<double>(castBytes);
  state.counters["cast/recording"] =
      static_cast<double>(castBytes) / static_cast<double>(game.Recording.size());
  state.counters["cast_gzip/recording"] =
      static_cast<double>(compressed.Bytes) / static_cast<double>(game.Recording.size());
  state.counters["cast_bytes/frame"] = static_cast<double>(castBytes) / frames;
}

BENCHMARK(BM_ExportLongGame)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
