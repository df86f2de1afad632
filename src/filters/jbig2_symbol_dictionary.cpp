#include "filters/jbig2_symbol_dictionary.h"

#include <utility>

#include "filters/jbig2_generic_region.h"
#include "filters/jbig2_integer_decoder.h"
#include "filters/mq_decoder.h"
#include "util/limits.h"

namespace {

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool Jbig2SymbolDictionary::unsupported(const uint8_t* data, size_t size) {
  return size >= 2 && (data[1] & 3) != 0;  // Huffman or refinement/aggregate coding
}

bool Jbig2SymbolDictionary::read(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& inputSymbols,
                                 const Jbig2SymbolDictionary* previous, int64_t byteBudget, MqDecoder& mq) {
  exported_.clear();
  newBytes_ = 0;
  // Flags (7.4.2.1.1).
  if (size < 2) return false;
  const uint32_t flags = be(data, 2);
  size_t pos = 2;
  const bool huffman = flags & 1;
  const bool refineAggregate = (flags >> 1) & 1;
  if (huffman || refineAggregate) return false;
  Jbig2GenericParams params;
  params.templateId = static_cast<int32_t>((flags >> 10) & 3);
  const int pairs = params.templateId == 0 ? 4 : 1;
  if (size - pos < static_cast<size_t>(pairs) * 2 + 8) return false;
  for (int i = 0; i < pairs; ++i) {
    params.at[i][0] = static_cast<int8_t>(data[pos++]);
    params.at[i][1] = static_cast<int8_t>(data[pos++]);
  }
  const int64_t exportedCount = be(data + pos, 4);
  const int64_t newCount = be(data + pos + 4, 4);
  pos += 8;
  if (newCount > limits::kMaxJbig2Symbols) return false;
  const int64_t inputCount = static_cast<int64_t>(inputSymbols.size());

  mq.start(data + pos, size - pos);
  templateId_ = params.templateId;
  CheckedVector<uint8_t> contexts(static_cast<size_t>(Jbig2GenericRegion::contextCount(params.templateId)), 0);
  const bool contextUsed = (flags >> 8) & 1, contextRetained = (flags >> 9) & 1;
  if (contextUsed && previous && previous->templateId_ == templateId_ &&
      previous->retainedContexts_.size() == contexts.size())
    contexts = previous->retainedContexts_;
  Jbig2IntegerDecoder iadh, iadw, iaex;
  std::vector<Jbig2Symbol> fresh;
  int64_t height = 0;
  // Height classes (6.5.5): a height difference, then symbols of growing
  // width differences up to an out-of-band value.
  while (static_cast<int64_t>(fresh.size()) < newCount) {
    int64_t dh;
    if (!iadh.decode(mq, &dh)) return false;
    height += dh;
    if (height <= 0 || height > INT32_MAX) return false;
    int64_t width = 0;
    for (;;) {
      int64_t dw;
      if (!iadw.decode(mq, &dw)) break;
      if (static_cast<int64_t>(fresh.size()) >= newCount) return false;
      width += dw;
      if (width <= 0 || width > INT32_MAX) return false;
      auto symbol = std::make_shared<Jbig2Bitmap>(width, height);
      if (!symbol->hasPixels()) return false;
      newBytes_ += symbol->byteCount();
      if (newBytes_ > byteBudget) return false;
      Jbig2GenericRegion::decode(mq, contexts.data(), params, symbol.get());
      if (mq.exhausted()) return false;
      fresh.push_back(std::move(symbol));
    }
    if (mq.exhausted()) return false;
  }

  // Export flags (6.5.10): alternating runs of not-exported and exported
  // symbols over the input symbols, then the new ones.
  const int64_t total = inputCount + newCount;
  int64_t index = 0;
  bool exporting = false;
  while (index < total) {
    int64_t run;
    if (!iaex.decode(mq, &run) || run < 0 || run > total - index) return false;
    if (exporting) {
      if (static_cast<int64_t>(exported_.size()) + run > exportedCount) return false;
      for (int64_t i = index; i < index + run; ++i)
        exported_.push_back(i < inputCount ? inputSymbols[static_cast<size_t>(i)]
                                           : fresh[static_cast<size_t>(i - inputCount)]);
    }
    index += run;
    exporting = !exporting;
    if (mq.exhausted()) return false;
  }
  if (contextRetained) retainedContexts_ = std::move(contexts);
  return keptBytes() <= byteBudget;
}
