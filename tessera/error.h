// Error values for operations that can fail, and Panic for programming errors that cannot
// happen in practice.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tessera {

// Empty on success; otherwise holds the message text.
class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : failed(true), text(std::move(text)) {}

  explicit operator bool() const { return failed; }
  const std::string& Text() const { return text; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  bool failed = false;
  std::string text;
};

// What Panic throws: the message and the stack trace of the place that panicked.
class PanicError : public std::runtime_error {
 public:
  PanicError(const std::string& what, std::string trace)
      : std::runtime_error(what), trace(std::move(trace)) {}
  const std::string& Trace() const { return trace; }

 private:
  std::string trace;
};

// Stops the program with a short message: throws a PanicError carrying the current stack.
[[noreturn]] void Panic(const std::string& text);

// The current call stack as text, one frame a line.
std::string StackTrace();

}  // namespace tessera
