// Configuration files from outside: decoding never crashes, and a decoded configuration saves and
// decodes again to the same record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sundrelin/persist/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sundrelin::DecodedConfig dec =
      sundrelin::DecodeConfigSave(std::span<const uint8_t>(data, size));
  if (dec.Err) return 0;
  const sundrelin::EncodedBytes enc = sundrelin::ConfigSave(dec.Config);
  if (enc.Err) return 0;
  const sundrelin::DecodedConfig again = sundrelin::DecodeConfigSave(enc.Bytes);
  if (again.Err || !(again.Config == dec.Config)) __builtin_trap();
  return 0;
}
