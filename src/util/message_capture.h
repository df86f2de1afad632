// MessageCapture: collects the messages one page's conversion prints, so
// pages converted on several threads can report in page order.
//
//   MessageCapture capture;             // installed on this thread
//   ... printMessage(stdout, "Page %d is: %s\n", p, path); ...
//   capture.uninstall();
//   ... capture.out(), capture.err() ... // printed later, in page order
//
// While a capture is installed on a thread, printMessage on that thread
// appends to the capture instead of writing to the stream; without one it
// writes (and flushes) at once, as plain printf would. Captures nest: the
// destructor (or uninstall) puts back the one that was installed before.
// Only stdout and stderr are captured; any other stream is written at once.
#pragma once

#include <cstdio>
#include <string>

class MessageCapture {
public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Stops capturing on this thread (the earlier capture is back); the text
  // collected so far stays. Must run on the installing thread.
  void uninstall();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

private:
  friend void printMessage(FILE* stream, const char* format, ...);

  std::string out_;
  std::string err_;
  MessageCapture* previous_ = nullptr;
  bool installed_ = false;
};

// printf to stream (stdout or stderr), or into this thread's capture.
void printMessage(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
