// Writes the seed corpora of the fuzz targets that read the game's own data: games of a few
// seeds are played headless at a few depths, and what each holds then (its save, the player's
// and the lights' fields of view, the event queue, the level grid, the path workspaces, and the
// recording of the screens drawn) goes into the folder of the target that decodes it.
//   fuzz_corpus DIR
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "fuzz/headless.h"
#include "nlohmann/json.hpp"
#include "sundrelin/perception/path.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/savecheck.h"
#include "sundrelin/rules/settings.h"
#include "tessera/encoding.h"
#include "tessera/log.h"
#include "tessera/paths/pathrange.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

namespace {

namespace fs = std::filesystem;
using tessera::Point;

constexpr int inputs = 120;
// The recordings keep the first frames played at each depth: a whole screen, then changes.
constexpr size_t framesKept = 5;
// The path workspace target searches what it decodes: a window of the level around the player
// keeps its inputs small.
constexpr Point pathWindow{24, 12};
// Keys for the replay viewer ahead of a recording in its target's input.
constexpr std::array<uint8_t, 8> viewerKeys = {0, 0, 1, 4, 5, 2, 3, 0};

struct sample {
  uint64_t seed;
  int32_t depth;
};
constexpr std::array<sample, 4> samples = {{{1, 1}, {2, 4}, {3, 7}, {4, 11}}};

void writeFile(const fs::path& path, std::span<const uint8_t> prefix,
               std::span<const uint8_t> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()),
            static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The screen's cells that changed since the last frame, as the application loop records them.
class frameTaker {
 public:
  explicit frameTaker(tessera::Grid screen) : screen(std::move(screen)) {}

  void Take() {
    if (frames.size() >= framesKept) return;
    const Point size = screen.StorageSize();
    previous.resize(static_cast<size_t>(size.X * size.Y), tessera::Cell{-1, {}});
    tessera::Frame f{start + std::chrono::milliseconds(40 * ++taken), {}, size.X, size.Y};
    for (int32_t y = 0; y < size.Y; ++y) {
      const std::span<tessera::Cell> row = screen.Row(y);
      for (int32_t x = 0; x < size.X; ++x) {
        tessera::Cell& before = previous[static_cast<size_t>(y * size.X + x)];
        if (row[static_cast<size_t>(x)] == before) continue;
        before = row[static_cast<size_t>(x)];
        f.Cells.push_back({before, {x, y}});
      }
    }
    if (!f.Cells.empty()) frames.push_back(std::move(f));
  }

  // The recording of the frames taken since the last one, and the records inside its stream.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Recording() {
    tessera::BytesWriter out;
    const auto enc = tessera::newFrameEncoder(out);
    for (const tessera::Frame& f : frames) enc->Encode(f);
    enc->Close();
    frames.clear();
    tessera::BytesReader in(out.Bytes);
    tessera::GzipReader gz(in);
    std::vector<uint8_t> records;
    if (!gz.Open()) {
      std::array<uint8_t, 4096> buf{};
      for (tessera::ReadResult r = gz.Read(buf); r.N > 0; r = gz.Read(buf)) {
        records.insert(records.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.N));
      }
    }
    return {std::move(out.Bytes), std::move(records)};
  }

 private:
  const tessera::Time start = tessera::Time(std::chrono::seconds(1'800'000'000));
  tessera::Grid screen;
  std::vector<tessera::Cell> previous;
  std::vector<tessera::Frame> frames;
  int64_t taken = 0;
};

// The event queue target registers kinds of its own: the game's queue keeps its ranks, order and
// numbering, with each monster's event as a step by the monster's index and every other one as
// a mark named after its kind.
std::vector<uint8_t> queueOfTheTargetsKinds(const sundrelin::game& g) {
  nlohmann::json q = nlohmann::json::from_cbor(g.Events.Encode());
  for (nlohmann::json& entry : q["Queue"]) {
    nlohmann::json& ev = entry["Event"];
    const nlohmann::json value = ev.value("Value", nlohmann::json::object());
    if (value.contains("Index")) {
      ev = {{"Kind", "stepEvent"}, {"Value", {{"N", value["Index"]}}}};
    } else {
      ev = {{"Kind", "markEvent"}, {"Value", {{"Name", ev["Kind"]}}}};
    }
  }
  return nlohmann::json::to_cbor(q);
}

// The level's distances, breadth-first map, components and a path, searched by the player's
// pather over a window of the level around him.
std::vector<uint8_t> pathsAroundThePlayer(const sundrelin::game& g) {
  const Point at = g.Player.P;
  const Point min{std::clamp(at.X - pathWindow.X / 2, 0, sundrelin::DungeonWidth - pathWindow.X),
                  std::clamp(at.Y - pathWindow.Y / 2, 0, sundrelin::DungeonHeight - pathWindow.Y)};
  tessera::paths::PathRange pr = tessera::paths::NewPathRange({min, min.Add(pathWindow)});
  sundrelin::cardinalPath<sundrelin::playerPassable> pather({g});
  const std::array<Point, 1> sources = {at};
  pr.DijkstraMap(pather, sources, 30);
  pr.BreadthFirstMap(pather, sources, 30);
  pr.CCMapAll(pather);
  pr.AstarPath(pather, at, min.Add(pathWindow).Shift(-1, -1));
  return pr.Encode();
}

void writeDepth(const fs::path& dir, const std::string& name, const sundrelin::game& g,
                frameTaker& frames) {
  const std::array<uint8_t, 1> file = {1};
  const std::array<uint8_t, 0> none = {};
  if (const sundrelin::EncodedBytes save = sundrelin::GameSave(g); !save.Err) {
    writeFile(dir / "gamesave_play_fuzz" / name, file, save.Bytes);
  }
  writeFile(dir / "fov_fuzz" / (name + "_player"), none, g.Player.FOV.Encode());
  writeFile(dir / "fov_fuzz" / (name + "_lights"), none, g.LightFOV.Encode());
  writeFile(dir / "events_fuzz" / name, none, queueOfTheTargetsKinds(g));
  writeFile(dir / "rlgrid_fuzz" / name, none, g.Dungeon.Grid.Encode());
  writeFile(dir / "pathrange_fuzz" / name, none, pathsAroundThePlayer(g));
  const auto [stream, records] = frames.Recording();
  std::vector<uint8_t> prefix = {1, static_cast<uint8_t>(viewerKeys.size())};
  prefix.insert(prefix.end(), viewerKeys.begin(), viewerKeys.end());
  writeFile(dir / "recording_fuzz" / (name + "_file"), prefix, stream);
  prefix[0] = 0;
  writeFile(dir / "recording_fuzz" / (name + "_records"), prefix, records);
}

void play(const fs::path& dir, const sample& s) {
  sundrelin::SeedGenerators(s.seed);
  const tessera::Grid screen = tessera::NewGrid(80, 24);
  sundrelin::model md(screen);
  frameTaker frames(screen);
  const auto drawn = [&frames] {
    frames.Take();
    return true;
  };
  md.Update(tessera::MsgInit{});
  const std::vector<tessera::Key> keys = headless::GameKeys();
  tessera::Rand rd(s.seed);
  while (md.g.Depth < s.depth) sundrelin::Descend(md.g, false);
  md.UpdateMapInfo();
  for (int i = 0; i < inputs && md.mode != sundrelin::modeQuit; ++i) {
    headless::Send(md, headless::RandomInput(rd, keys), drawn);
  }
  // A game that ended has no level to give.
  if (!sundrelin::CheckSavedGame(md.g).empty()) return;
  writeDepth(dir, fmt::format("seed{}_depth{}", s.seed, md.g.Depth), md.g, frames);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_corpus DIR\n", stderr);
    return 2;
  }
  char home[] = "/tmp/sundrelin-corpus-XXXXXX";
  if (::mkdtemp(home) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  ::unsetenv("LOCALAPPDATA");
  ::setenv("HOME", home, 1);
  tessera::LogDiscard();
  sundrelin::SetNoAnimations(true);
  for (const sample& s : samples) play(argv[1], s);
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return 0;
}
