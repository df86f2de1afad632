#include "util/message_capture.h"

#include <cstdarg>

namespace {
thread_local MessageCapture* tCapture = nullptr;
}

MessageCapture::MessageCapture() : previous_(tCapture), installed_(true) { tCapture = this; }

MessageCapture::~MessageCapture() { uninstall(); }

void MessageCapture::uninstall() {
  if (!installed_) return;
  installed_ = false;
  tCapture = previous_;
}

void printMessage(FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string* target = nullptr;
  if (tCapture && stream == stdout) target = &tCapture->out_;
  if (tCapture && stream == stderr) target = &tCapture->err_;
  if (!target) {
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
    return;
  }
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const size_t start = target->size();
    target->resize(start + static_cast<size_t>(n) + 1);
    std::vsnprintf(target->data() + start, static_cast<size_t>(n) + 1, format, again);
    target->resize(start + static_cast<size_t>(n));
  }
  va_end(again);
}
