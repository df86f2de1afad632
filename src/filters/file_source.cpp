/*
 * Reads a byte range of a borrowed FILE through a 4096-byte buffer whose file offset is
 * bufOffset_. Reads use pread on the FILE's descriptor, or seek, read and restore when it has
 * none. refill and readPastBuffer move bufOffset_ past the consumed buffer, clip each read to the
 * range with remainingFrom, and set atEnd_ on a short read so later refills stop. moveTo clears
 * the buffer and atEnd_ for restart, seek and shiftStart.
 */
#include "filters/file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

FileSource::FileSource(FILE* file, int64_t start, bool limited, int64_t length, PdfObject dict)
    : ByteSource(std::move(dict)),
      file_(file),
      fd_(file ? fileno(file) : -1),
      start_(start),
      limited_(limited),
      length_(length),
      bufOffset_(start) {}

FileSource::~FileSource() = default;

void FileSource::moveTo(int64_t pos) {
  bufOffset_ = pos;
  bufPos_ = bufEnd_ = 0;
  atEnd_ = false;
}

void FileSource::restart() { moveTo(start_); }

int64_t FileSource::remainingFrom(int64_t pos) const {
  if (!limited_) return INT64_MAX;
  // A non-positive length gives an empty range: with start 100 and length -5, end is 100 and every
  // position has 0 bytes left.
  int64_t end = start_ + (length_ > 0 ? length_ : 0);
  return end > pos ? end - pos : 0;
}

int64_t FileSource::readAt(int64_t pos, uint8_t* dst, int64_t n) {
  if (pos < 0 || n <= 0 || !file_) return 0;
  int64_t done = 0;
  if (fd_ >= 0) {
    while (done < n) {
      ssize_t got = pread(fd_, dst + done, static_cast<size_t>(n - done), static_cast<off_t>(pos + done));
      // A call interrupted by a signal is retried; an error or end of file (0) stops the loop with
      // the count so far.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  // A FILE without a descriptor (a memory stream): seek, read, and put the
  // shared position back.
  off_t saved = ftello(file_);
  if (fseeko(file_, static_cast<off_t>(pos), SEEK_SET) == 0)
    done = static_cast<int64_t>(fread(dst, 1, static_cast<size_t>(n), file_));
  if (saved >= 0) fseeko(file_, saved, SEEK_SET);
  return done;
}

int64_t FileSource::readPastBuffer(uint8_t* dst, int64_t max) {
  bufOffset_ += bufEnd_;
  bufPos_ = bufEnd_ = 0;
  int64_t want = remainingFrom(bufOffset_);
  if (want > max) want = max;
  if (want <= 0) return 0;
  int64_t got = readAt(bufOffset_, dst, want);
  // A short read means the file ended before the range did, so refill gives nothing more until
  // moveTo clears the flag.
  if (got < want) atEnd_ = true;
  return got;
}

bool FileSource::refill() {
  if (atEnd_) return false;
  bufEnd_ = static_cast<int32_t>(readPastBuffer(buf_, kBufferSize));
  return bufEnd_ > 0;
}

int32_t FileSource::readSome(uint8_t* buf, int32_t n) {
  if (n <= 0) return 0;
  if (bufPos_ == bufEnd_) {
    if (n >= kBufferSize && !atEnd_) {
      // Large reads go straight into the caller's buffer.
      int64_t got = readPastBuffer(buf, n);
      // readPastBuffer set bufOffset_ to where dst starts, with an empty buffer, so the offset
      // moves past the delivered bytes: 5000 bytes read at 8192 leave bufOffset_ at 13192.
      bufOffset_ += got;
      return static_cast<int32_t>(got);
    }
    if (!refill()) return 0;
  }
  int32_t k = bufEnd_ - bufPos_;
  if (k > n) k = n;
  std::memcpy(buf, buf_ + bufPos_, static_cast<size_t>(k));
  bufPos_ += k;
  return k;
}

char* FileSource::readLine(char* buf, int32_t size) {
  if (peekByte() < 0) return nullptr;
  int32_t i = 0;
  while (i < size - 1) {
    if (bufPos_ == bufEnd_ && !refill()) break;
    // Copy up to the next line end or the end of the buffer.
    const uint8_t* start = buf_ + bufPos_;
    int32_t avail = bufEnd_ - bufPos_;
    if (avail > size - 1 - i) avail = size - 1 - i;
    int32_t k = 0;
    while (k < avail && start[k] != '\n' && start[k] != '\r') ++k;
    std::memcpy(buf + i, start, static_cast<size_t>(k));
    i += k;
    bufPos_ += k;
    if (k < avail) {
      // A line end: consume it (CR LF as one).
      int c = buf_[bufPos_++];
      // CR LF counts as one line end; if the CR was the last buffered byte, peekByte refills and
      // the increment then skips the LF at position 0.
      if (c == '\r' && peekByte() == '\n') ++bufPos_;
      break;
    }
  }
  // A line longer than size - 1 characters is cut here and its rest comes back from the next call.
  if (size > 0) buf[i] = 0;
  return buf;
}

void FileSource::seek(int64_t pos, bool fromEnd) {
  if (fromEnd) {
    int64_t size = 0;
    struct stat st;
    if (fd_ >= 0 && fstat(fd_, &st) == 0) {
      size = st.st_size;
    } else if (file_) {
      off_t saved = ftello(file_);
      if (fseeko(file_, 0, SEEK_END) == 0) size = ftello(file_);
      if (saved >= 0) fseeko(file_, saved, SEEK_SET);
    }
    // From the end, pos counts back from the file size and is clamped: with size 1000 and pos
    // 1500, reading restarts at offset 0.
    if (pos > size) pos = size;
    pos = size - pos;
  }
  moveTo(pos);
}

void FileSource::shiftStart(int64_t delta) {
  start_ += delta;
  moveTo(start_);
}

std::unique_ptr<ByteSource> FileSource::subStream(int64_t start, bool limited, int64_t length, PdfObject dict) {
  return std::make_unique<FileSource>(file_, start, limited, length, std::move(dict));
}
