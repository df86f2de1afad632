#include "filters/decode_stage.h"

#include <utility>

DecodeStage::DecodeStage(std::unique_ptr<PdfStream> inner) : inner_(std::move(inner)) {}

DecodeStage::~DecodeStage() = default;

void DecodeStage::finish() { inner_->finish(); }

int64_t DecodeStage::position() { return inner_->position(); }

void DecodeStage::seek(int64_t, bool) {}

ByteSource* DecodeStage::source() { return inner_->source(); }

PdfStream* DecodeStage::undecoded() { return inner_->undecoded(); }

PdfDict* DecodeStage::dictionary() { return inner_->dictionary(); }
