// Saved games from outside, played: a save that decodes is one the rules can play on. A few
// hundred keys and mouse reports, drawn from the input, are played on it through the interface
// model, and the invariants of play hold after every one of them. The first byte chooses whether
// the rest is taken as the file itself or as the record inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz/headless.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "tessera/encoding.h"
#include "tessera/log.h"
#include "tests/soak/invariants.h"

namespace {

constexpr int inputs = 300;

// FNV-1a: every byte of the input changes what is played.
uint64_t digest(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

[[noreturn]] void broken(const std::string& failure, int input) {
  std::fprintf(stderr, "after input %d: %s\n", input, failure.c_str());
  __builtin_trap();
}

}  // namespace

// Saves go to a data directory of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char home[] = "/tmp/sundrelin-fuzz-XXXXXX";
  if (::mkdtemp(home) == nullptr) return 1;
  ::unsetenv("LOCALAPPDATA");
  ::setenv("HOME", home, 1);
  tessera::LogDiscard();
  sundrelin::SetNoAnimations(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  sundrelin::DecodedGame dec = (data[0] & 1) != 0
                                   ? sundrelin::DecodeGameSave(rest)
                                   : sundrelin::DecodeGameSave(tessera::ZlibCompress(rest));
  if (dec.Err) return 0;
  static const std::vector<tessera::Key> keys = headless::GameKeys();
  const uint64_t seed = digest({data, size});
  sundrelin::SeedGenerators(seed);
  sundrelin::model md(tessera::NewGrid(80, 24));
  headless::Resume(md, std::move(dec.Game), seed);
  int input = 0;
  const auto holds = [&md, &input] {
    if (std::string failure = soak::CheckInvariants(md); !failure.empty()) broken(failure, input);
    return true;
  };
  holds();
  tessera::Rand rd(seed);
  for (; input < inputs && md.mode != sundrelin::modeQuit; ++input) {
    headless::Send(md, headless::RandomInput(rd, keys), holds);
  }
  return 0;
}
