// Saved games from outside: decoding never crashes, hangs or reads out of bounds, and a game that
// decodes can be drawn and saved again. The first byte chooses whether the rest is taken as the
// file itself or as the record inside it, so that the search also reaches past the compression.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sundrelin/interface/draw.h"
#include "sundrelin/persist/io.h"
#include "tessera/encoding.h"
#include "tessera/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const sundrelin::DecodedGame dec = (data[0] & 1) != 0
                                         ? sundrelin::DecodeGameSave(rest)
                                         : sundrelin::DecodeGameSave(tessera::ZlibCompress(rest));
  if (dec.Err) return 0;
  sundrelin::drawMap(dec.Game, {-1, -1}, tessera::NewGrid(80, 21));
  const sundrelin::EncodedBytes again = sundrelin::GameSave(dec.Game);
  if (!again.Err && sundrelin::DecodeGameSave(again.Bytes).Err) __builtin_trap();
  return 0;
}
