// TestPdfWriter: builds small PDF files in memory for tests, writing the
// objects a test names and computing every cross-reference offset, so each
// test shows exactly the construct it is about. Header-only; shared by the
// xref and document tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

class TestPdfWriter {
public:
  explicit TestPdfWriter(const std::string& header = "%PDF-1.4\n") : data_(header) {}

  // Appends "num gen obj\n" body "\nendobj\n" and records its offset.
  TestPdfWriter& object(int num, const std::string& body, int gen = 0) {
    offsets_[num] = {data_.size(), gen};
    data_ += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    return *this;
  }
  // A stream object with a correct "Length"; extra dictionary entries in dictExtra.
  TestPdfWriter& stream(int num, const std::string& content, const std::string& dictExtra = "") {
    return object(num, "<< /Length " + std::to_string(content.size()) + " " + dictExtra +
                           " >>\nstream\n" + content + "\nendstream");
  }
  TestPdfWriter& raw(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }

  size_t size() const { return data_.size(); }
  size_t offsetOf(int num) const { return offsets_.at(num).first; }

  // A classic section covering the given object numbers (0 is always free),
  // written as one subsection per run of consecutive numbers. Returns its
  // offset. trailerDict is the dictionary text without "trailer".
  size_t classicXref(const std::vector<int>& nums, const std::string& trailerDict) {
    size_t at = data_.size();
    data_ += "xref\n";
    std::vector<int> sorted = nums;
    std::sort(sorted.begin(), sorted.end());
    size_t i = 0;
    while (i < sorted.size()) {
      size_t j = i;
      while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
      data_ += std::to_string(sorted[i]) + " " + std::to_string(j - i + 1) + "\n";
      for (size_t k = i; k <= j; ++k) data_ += entryLine(sorted[k]);
      i = j + 1;
    }
    data_ += "trailer\n" + trailerDict + "\n";
    return at;
  }
  // A classic section for every object written so far, plus slot 0.
  size_t classicXrefAll(const std::string& trailerDict) {
    std::vector<int> nums{0};
    for (const auto& [num, entry] : offsets_) nums.push_back(num);
    return classicXref(nums, trailerDict);
  }
  // The 20-byte line of a classic section for object num (0: the free head).
  std::string entryLine(int num) const {
    char line[32];
    if (num == 0 || !offsets_.count(num)) {
      std::snprintf(line, sizeof line, "%010d %05d f \n", 0, 65535);
    } else {
      std::snprintf(line, sizeof line, "%010zu %05d n \n", offsets_.at(num).first,
                    offsets_.at(num).second);
    }
    return line;
  }

  // An object stream (/Type /ObjStm) holding the given (number, text)
  // objects, uncompressed.
  TestPdfWriter& objectStream(int num, const std::vector<std::pair<int, std::string>>& objs) {
    std::string header, body;
    for (const auto& [objNum, text] : objs) {
      header += std::to_string(objNum) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
    }
    return stream(num, header + body,
                  "/Type /ObjStm /N " + std::to_string(objs.size()) + " /First " +
                      std::to_string(header.size()));
  }

  // One row of a cross-reference stream: type, field 2, field 3.
  struct XrefRow {
    uint32_t type, field2, field3;
  };
  static XrefRow inFile(size_t offset, int gen = 0) { return {1, uint32_t(offset), uint32_t(gen)}; }
  static XrefRow compressed(int streamNum, int index) { return {2, uint32_t(streamNum), uint32_t(index)}; }
  static XrefRow freeRow() { return {0, 0, 65535}; }
  XrefRow inFileRow(int num) const { return inFile(offsetOf(num)); }

  // A cross-reference stream object num (uncompressed, W [1 4 2]) with rows
  // for numbers first .. first+rows-1; dictExtra adds "/Size", "/Root",
  // "/Index", "/Prev" ... Returns its offset.
  size_t xrefStream(int num, const std::vector<XrefRow>& rows, const std::string& dictExtra) {
    size_t at = data_.size();
    std::string bin;
    for (const XrefRow& r : rows) {
      bin += char(r.type);
      for (int k = 3; k >= 0; --k) bin += char((r.field2 >> (8 * k)) & 0xff);
      for (int k = 1; k >= 0; --k) bin += char((r.field3 >> (8 * k)) & 0xff);
    }
    stream(num, bin, "/Type /XRef /W [1 4 2] " + dictExtra);
    return at;
  }

  TestPdfWriter& startxref(size_t pos) {
    data_ += "startxref\n" + std::to_string(pos) + "\n%%EOF\n";
    return *this;
  }

  const std::string& bytes() const { return data_; }
  std::string& mutableBytes() { return data_; }

  // Writes the bytes to a new temporary file; returns its path ("" on error).
  // The caller removes it (TempPdfFile does).
  static std::string writeTemp(const std::string& bytes) {
    char path[] = "/tmp/tavrel-test-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fd);
    return path;
  }

private:
  std::string data_;
  std::map<int, std::pair<size_t, int>> offsets_;
};

// A temporary file holding some bytes, removed when the object dies.
class TempPdfFile {
public:
  explicit TempPdfFile(const std::string& bytes) : path_(TestPdfWriter::writeTemp(bytes)) {}
  ~TempPdfFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempPdfFile(const TempPdfFile&) = delete;
  TempPdfFile& operator=(const TempPdfFile&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};
