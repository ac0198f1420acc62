#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace component_framework {

// Status of every host-service and plug-in operation. Not trivially copyable on purpose: hosts
// return it through a slot the caller provides, and both sides must agree on that.
struct Result {
  int32_t code = 0;

  Result() = default;
  explicit Result(int32_t value) : code(value) {}
  Result(const Result& other) : code(other.code) {}
  Result& operator=(const Result& other) {
    code = other.code;
    return *this;
  }
  ~Result() {}

  bool Succeeded() const { return code == 0; }
};

// Implemented by the host. Must accept concurrent calls: every scanner traces from its own thread.
class ITracer {
 public:
  virtual ~ITracer() = default;
  // Code 0: lines of this level are written.
  virtual Result IsEnabled(uint32_t level) = 0;
  // The text need not end in a zero byte.
  virtual Result Write(uint32_t level, const char* text, size_t length) = 0;
};

// One trace message. Asks the tracer once; builds a stream only when the level is on, so a site
// whose level is off costs one IsEnabled call and nothing else.
class Trace {
 public:
  // Collects one line and hands it to the tracer when the statement that builds it ends, also
  // when building it ends by an exception: what was collected is written, the exception goes on.
  // An exception of the tracer's Write leaves the statement too, unless one is already on its
  // way: only one can be.
  class Line {
   public:
    explicit Line(Trace& trace) : trace_(trace), uncaught_(std::uncaught_exceptions()) {}
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() noexcept(false) {
      if (std::uncaught_exceptions() == uncaught_) {
        trace_.Write();
        return;
      }
      try {
        trace_.Write();
      } catch (...) {
        // The exception that ended building the line goes on.
      }
    }

    template <typename T>
    Line& operator<<(const T& piece) {
      *trace_.stream_ << piece;
      return *this;
    }

   private:
    Trace& trace_;
    int uncaught_;
  };

  Trace(ITracer* tracer, uint32_t level) : tracer_(tracer), level_(level) {
    enabled_ = tracer_ != nullptr && tracer_->IsEnabled(level_).code == 0;
    if (enabled_) {
      stream_.emplace();
      // Numbers must read the same whatever global locale the host process has set.
      stream_->imbue(std::locale::classic());
    }
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool IsEnabled() const { return enabled_; }
  uint32_t Level() const { return level_; }

  // Only on an enabled trace.
  std::ostringstream& Stream() { return *stream_; }
  Line Append() { return Line(*this); }

  void Write() {
    const std::string_view text = stream_->view();
    tracer_->Write(level_, text.data(), text.size());
  }

 private:
  ITracer* tracer_;
  uint32_t level_;
  bool enabled_ = false;
  std::optional<std::ostringstream> stream_;
};

}  // namespace component_framework
