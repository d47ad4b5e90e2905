// The record of runs from outside: decoding never crashes, and every entry decoded is written and
// decoded again to the same entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sundrelin/persist/runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sundrelin::decodedRuns runs =
      sundrelin::DecodeRuns(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const sundrelin::runEntry& e : runs.Entries) {
    const std::string line = sundrelin::EncodeRunLine(e);
    const sundrelin::decodedRunLine again =
        sundrelin::DecodeRunLine(std::string_view(line).substr(0, line.size() - 1));
    if (again.Err || !again.Entry || !(*again.Entry == e)) __builtin_trap();
  }
  sundrelin::RunsReport(runs.Entries);
  return 0;
}
