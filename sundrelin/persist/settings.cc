/*
 * Keeps two process-wide flags in atomics, off at the start, so threads can set and read them
 * without a lock, and one shared generator.
 */
#include "sundrelin/persist/settings.h"

#include <atomic>

namespace sundrelin {

namespace {
std::atomic<bool> noAnimations = false;
std::atomic<bool> loggingToFile = false;
}  // namespace

bool NoAnimations() { return noAnimations; }
void SetNoAnimations(bool on) { noAnimations = on; }

bool LoggingToFile() { return loggingToFile; }
void SetLoggingToFile(bool on) { loggingToFile = on; }

tessera::Rand& ProcessRand() {
  static tessera::Rand rand;
  return rand;
}

}  // namespace sundrelin
