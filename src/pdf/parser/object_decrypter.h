// ObjectDecrypter: the seam through which the parser decrypts the strings
// and streams of an encrypted file. The security handler implements it (one
// decrypting stage per object, keyed by the object's number and generation);
// the parser only calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "pdf/object/pdf_stream.h"

class ObjectDecrypter {
public:
  virtual ~ObjectDecrypter() = default;

  // A stage that yields the decrypted bytes of `encrypted` (whose ownership
  // moves into the stage), the raw data of a string or stream inside the
  // indirect object (objNum, objGen). Must not return null; damaged cipher
  // text just decrypts to other bytes or ends early.
  virtual std::unique_ptr<PdfStream> decryptingStage(std::unique_ptr<PdfStream> encrypted, int32_t objNum,
                                                     int32_t objGen) const = 0;
  // The same for a string; a file may encrypt strings with another cipher
  // than streams, or not at all.
  virtual std::unique_ptr<PdfStream> decryptingStringStage(std::unique_ptr<PdfStream> encrypted,
                                                           int32_t objNum, int32_t objGen) const {
    return decryptingStage(std::move(encrypted), objNum, objGen);
  }
};
