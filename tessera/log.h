// The process-wide line logger: every line gets a date-and-time prefix; its destination is the
// standard error stream (the default), an open file, or nowhere.
#pragma once

#include <cstdio>
#include <string_view>

namespace tessera {

void LogLine(std::string_view text);

void LogToStderr();
// The file stays owned by the caller and must outlive its use as the destination.
void LogToFile(std::FILE* file);
void LogDiscard();

}  // namespace tessera
