#include "filters/decode_stage.h"

#include <utility>
#include <vector>

DecodeStage::DecodeStage(std::unique_ptr<PdfStream> inner) : inner_(std::move(inner)) {}

DecodeStage::~DecodeStage() {
  // Each stage below is deleted after its own inner stream was taken from
  // it, so deleting a chain costs one stack frame, not one per stage.
  std::unique_ptr<PdfStream> next = std::move(inner_);
  while (next) {
    auto* stage = dynamic_cast<DecodeStage*>(next.get());
    std::unique_ptr<PdfStream> below = stage ? std::move(stage->inner_) : nullptr;
    next = std::move(below);
  }
}

void DecodeStage::restart() {
  std::vector<DecodeStage*> stages;  // this stage and those below it, top first
  PdfStream* bottom = this;
  for (auto* stage = this; stage;) {
    stages.push_back(stage);
    bottom = stage->inner_.get();
    auto* next = dynamic_cast<DecodeStage*>(bottom);
    stage = next && next->resetsByStage() ? next : nullptr;
  }
  if (bottom) bottom->restart();
  for (auto it = stages.rbegin(); it != stages.rend(); ++it) (*it)->resetStage();
}

void DecodeStage::finish() { inner_->finish(); }

int64_t DecodeStage::position() { return inner_->position(); }

void DecodeStage::seek(int64_t, bool) {}

ByteSource* DecodeStage::source() { return inner_->source(); }

PdfStream* DecodeStage::undecoded() { return inner_->undecoded(); }

PdfDict* DecodeStage::dictionary() { return inner_->dictionary(); }
