/*
 * Sends each formatted message either straight to its stream or into the MessageCapture installed
 * on the calling thread. Each capture links itself in front of the previous one through tCapture
 * and restores it on uninstall, so captures have to end in reverse order of creation. printMessage
 * formats its text first and passes it on as "%s", which leaves printMessageOnce as the single
 * place that decides where a message goes.
 */
#include "util/message_capture.h"

#include <cstdarg>

namespace {

thread_local MessageCapture* tCapture = nullptr;

std::string formatted(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  // The sizing pass with a null buffer uses up args, which is why the copy is taken first for the
  // second pass.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (n > 0) {
    // The extra byte holds the terminator that vsnprintf writes. For n = 5 the string is sized 6,
    // then trimmed back to 5.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace

MessageCapture::MessageCapture() : previous_(tCapture), installed_(true) { tCapture = this; }

MessageCapture::~MessageCapture() { uninstall(); }

void MessageCapture::uninstall() {
  if (!installed_) return;
  installed_ = false;
  tCapture = previous_;
}

void printMessageOnce(FILE* stream, const char* onceKey, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  if (!tCapture || (stream != stdout && stream != stderr)) {
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
    return;
  }
  CapturedMessage m;
  m.stream = stream;
  m.text = formatted(format, args);
  va_end(args);
  if (onceKey) m.onceKey = onceKey;
  tCapture->messages_.push_back(std::move(m));
}

void printMessage(FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  printMessageOnce(stream, nullptr, "%s", text.c_str());
}
