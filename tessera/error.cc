/*
 * Captures the call stack as text and throws it with the message when a programming error is
 * found.
 */
#include "tessera/error.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace tessera {

std::string StackTrace() {
  constexpr int maxFrames = 64;
  void* frames[maxFrames];
  const int n = backtrace(frames, maxFrames);
  // The names come in one malloc block, so a single free releases them; it is null when allocation
  // fails, and each frame then prints as "?".
  std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
  std::string trace;
  for (int i = 0; i < n; ++i) {
    trace += names ? names.get()[i] : "?";
    trace += '\n';
  }
  return trace;
}

void Panic(const std::string& text) { throw PanicError(text, StackTrace()); }

}  // namespace tessera
