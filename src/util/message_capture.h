// MessageCapture: collects the messages one page's conversion prints, so
// pages converted on several threads can report in page order.
//
//   MessageCapture capture;             // installed on this thread
//   ... printMessage(stdout, "Page %d is: %s\n", p, path); ...
//   capture.uninstall();
//   ... capture.messages() ...          // printed later, in page order
//
// While a capture is installed on a thread, printMessage on that thread
// appends to the capture instead of writing to the stream; without one it
// writes (and flushes) at once, as plain printf would. Captures nest: the
// destructor (or uninstall) puts back the one that was installed before.
// Only stdout and stderr are captured; any other stream is written at once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One captured message. A message with a once-key is printed only the first
// time its key is met in the run's report (see PageQueue): a notice about a
// shared object, which each worker's copy of the document would repeat.
struct CapturedMessage {
  FILE* stream = nullptr;  // stdout or stderr
  std::string text;
  std::string onceKey;  // empty: always printed
};

class MessageCapture {
public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Stops capturing on this thread (the earlier capture is back); the text
  // collected so far stays. Must run on the installing thread.
  void uninstall();

  const std::vector<CapturedMessage>& messages() const { return messages_; }
  std::vector<CapturedMessage> takeMessages() { return std::move(messages_); }

private:
  friend void printMessageOnce(FILE* stream, const char* onceKey, const char* format, ...);

  std::vector<CapturedMessage> messages_;
  MessageCapture* previous_ = nullptr;
  bool installed_ = false;
};

// printf to stream (stdout or stderr), or into this thread's capture.
void printMessage(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, with a once-key (may be null: none). Printed at once when no
// capture is installed.
void printMessageOnce(FILE* stream, const char* onceKey, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
