/*
 * Stamps each line with the time and sends it to one replaceable sink. Changing the destination
 * builds a whole new logger and swaps the shared pointer under loggerMu; LogLine copies that
 * pointer under the same mutex, then writes after releasing it, so slow output does not hold up a
 * switch.
 */
#include "tessera/log.h"

#include <memory>
#include <mutex>

#include "spdlog/logger.h"
#include "spdlog/sinks/base_sink.h"
#include "spdlog/sinks/null_sink.h"

namespace tessera {

namespace {

// Writes to a FILE* it does not own, flushing every line so that nothing is lost on a crash.
class fileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit fileSink(std::FILE* file) : file(file) {}

 protected:
  // base_sink calls this with its own mutex held, so lines sent through one sink do not
  // interleave.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
  }
  void flush_() override { std::fflush(file); }

 private:
  std::FILE* file;
};

std::mutex loggerMu;

std::shared_ptr<spdlog::logger> makeLogger(spdlog::sink_ptr sink) {
  auto logger = std::make_shared<spdlog::logger>("process", std::move(sink));
  logger->set_pattern("%Y/%m/%d %H:%M:%S %v");
  return logger;
}

// Built on first use, with stderr as the destination. The result is a reference to the shared
// pointer itself, so callers read or assign it with loggerMu held.
std::shared_ptr<spdlog::logger>& current() {
  static std::shared_ptr<spdlog::logger> logger = makeLogger(std::make_shared<fileSink>(stderr));
  return logger;
}

void setSink(spdlog::sink_ptr sink) {
  std::lock_guard lock(loggerMu);
  current() = makeLogger(std::move(sink));
}

}  // namespace

void LogLine(std::string_view text) {
  // The copy keeps this logger and its sink alive if another thread swaps the destination before
  // the write ends.
  std::shared_ptr<spdlog::logger> logger;
  {
    std::lock_guard lock(loggerMu);
    logger = current();
  }
  logger->info(text);
}

void LogToStderr() { setSink(std::make_shared<fileSink>(stderr)); }
void LogToFile(std::FILE* file) { setSink(std::make_shared<fileSink>(file)); }
void LogDiscard() { setSink(std::make_shared<spdlog::sinks::null_sink_mt>()); }

}  // namespace tessera
