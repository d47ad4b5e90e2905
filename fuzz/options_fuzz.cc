// Command lines from outside: the arguments (the input split at zero bytes) are parsed without
// crashing, and every refusal or help ends with a message and status 2 or 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sundrelin/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"sundrelin", ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const sundrelin::ParsedOptions parsed = sundrelin::ParseOptions(args);
  if (parsed.Exit && parsed.Status != 0 && parsed.Status != 2) __builtin_trap();
  if (parsed.Exit && parsed.Output.empty()) __builtin_trap();
  return 0;
}
