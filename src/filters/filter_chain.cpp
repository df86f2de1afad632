/*
 * Maps filter names to decoder factories and stacks decoders on a stream as its dictionary
 * directs. Each factory reads its own parameters through DecodeParams and builds one stage that
 * takes ownership of the stream below it. makeDecoder finds a row by full name or abbreviation,
 * falling back to EmptyDecoder; buildFilterChain calls it once for a single name, or once per
 * array element.
 */
#include "filters/filter_chain.h"

#include <cstring>
#include <utility>

#include "filters/base85_decoder.h"
#include "filters/ccitt_fax_decoder.h"
#include "filters/decode_params.h"
#include "filters/empty_decoder.h"
#include "filters/flate_decoder.h"
#include "filters/hex_decoder.h"
#include "filters/jpeg_decoder.h"
#include "filters/jbig2_decoder.h"
#include "filters/jpeg2000_decoder.h"
#include "filters/lzw_decoder.h"
#include "filters/run_length_decoder.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "util/limits.h"

namespace {

std::unique_ptr<PdfStream> makeHex(std::unique_ptr<PdfStream> inner, const DecodeParams&) {
  return std::make_unique<HexDecoder>(std::move(inner));
}

std::unique_ptr<PdfStream> makeBase85(std::unique_ptr<PdfStream> inner, const DecodeParams&) {
  return std::make_unique<Base85Decoder>(std::move(inner));
}

std::unique_ptr<PdfStream> makeLzw(std::unique_ptr<PdfStream> inner, const DecodeParams& p) {
  return std::make_unique<LzwDecoder>(std::move(inner), p.getInt("Predictor", 1), p.getInt("Columns", 1),
                                      p.getInt("Colors", 1), p.getInt("BitsPerComponent", 8),
                                      p.getInt("EarlyChange", 1));
}

std::unique_ptr<PdfStream> makeRunLength(std::unique_ptr<PdfStream> inner, const DecodeParams&) {
  return std::make_unique<RunLengthDecoder>(std::move(inner));
}

std::unique_ptr<PdfStream> makeJpeg(std::unique_ptr<PdfStream> inner, const DecodeParams& p) {
  return std::make_unique<JpegDecoder>(std::move(inner), p.getInt("ColorTransform", -1));
}

std::unique_ptr<PdfStream> makeCcittFax(std::unique_ptr<PdfStream> inner, const DecodeParams& p) {
  return std::make_unique<CcittFaxDecoder>(std::move(inner), p.getInt("K", 0), p.getBool("EndOfLine", false),
                                           p.getBool("EncodedByteAlign", false), p.getInt("Columns", 1728),
                                           p.getInt("Rows", 0), p.getBool("EndOfBlock", true),
                                           p.getBool("BlackIs1", false));
}

std::unique_ptr<PdfStream> makeJbig2(std::unique_ptr<PdfStream> inner, const DecodeParams& p) {
  // The JBIG2Globals entry is passed on as found, or Null when it is absent or the parameters are
  // not a Dictionary.
  return std::make_unique<Jbig2Decoder>(std::move(inner), p.getObject("JBIG2Globals"));
}

std::unique_ptr<PdfStream> makeFlate(std::unique_ptr<PdfStream> inner, const DecodeParams& p) {
  return std::make_unique<FlateDecoder>(std::move(inner), p.getInt("Predictor", 1), p.getInt("Columns", 1),
                                        p.getInt("Colors", 1), p.getInt("BitsPerComponent", 8));
}

std::unique_ptr<PdfStream> makeJpx(std::unique_ptr<PdfStream> inner, const DecodeParams&) {
  return std::make_unique<Jpeg2000Decoder>(std::move(inner));
}

// One row per filter.
const DecoderRow kDecoders[] = {
    {"ASCIIHexDecode", "AHx", makeHex},
    {"ASCII85Decode", "A85", makeBase85},
    {"LZWDecode", "LZW", makeLzw},
    {"RunLengthDecode", "RL", makeRunLength},
    {"CCITTFaxDecode", "CCF", makeCcittFax},
    {"FlateDecode", "Fl", makeFlate},
    {"DCTDecode", "DCT", makeJpeg},
    {"JBIG2Decode", nullptr, makeJbig2},
    {"JPXDecode", nullptr, makeJpx},
};

}  // namespace

// Rows are tried in table order against both spellings, so the first match wins; rows with a null
// abbreviation match by full name only.
const DecoderRow* findDecoderRow(const char* name) {
  for (const DecoderRow& row : kDecoders) {
    if (std::strcmp(row.name, name) == 0) return &row;
    if (row.abbreviation && std::strcmp(row.abbreviation, name) == 0) return &row;
  }
  return nullptr;
}

std::unique_ptr<PdfStream> makeDecoder(const char* name, std::unique_ptr<PdfStream> inner, const PdfObject& params) {
  const DecoderRow* row = findDecoderRow(name);
  if (!row) return std::make_unique<EmptyDecoder>(std::move(inner));
  // The parameters are wrapped for each decoder, so a params object that is not a Dictionary gives
  // that factory all its defaults.
  return row->make(std::move(inner), DecodeParams(params));
}

std::unique_ptr<PdfStream> buildFilterChain(std::unique_ptr<PdfStream> stream, PdfDict* dict) {
  if (!dict) return stream;
  PdfObject filter = dict->find("Filter");
  // The abbreviated keys are read only when the full key is absent (Null).
  if (filter.isNull()) filter = dict->find("F");
  PdfObject params = dict->find("DecodeParms");
  if (params.isNull()) params = dict->find("DP");

  if (filter.isName()) return makeDecoder(filter.getName(), std::move(stream), params);
  // A Filter that is absent or neither a name nor an array leaves the stream undecoded.
  if (!filter.isArray()) return stream;

  PdfArray* filters = filter.getArray();
  // An over-long array makes one EmptyDecoder for the whole chain instead of building any of its
  // stages.
  if (filters->size() > limits::kMaxFilterChainLength) {
    return std::make_unique<EmptyDecoder>(std::move(stream));
  }
  // Each new stage wraps the previous result, so for Filter [/A85 /Fl] the ASCII85 stage reads the
  // raw data and the Flate stage reads its output.
  for (int32_t i = 0; i < filters->size(); ++i) {
    PdfObject name = filters->at(i);
    // A single parameter dictionary is not applied to an array of filters.
    PdfObject elementParams = params.isArray() ? params.getArray()->at(i) : PdfObject::makeNull();
    if (name.isName())
      stream = makeDecoder(name.getName(), std::move(stream), elementParams);
    else
      stream = std::make_unique<EmptyDecoder>(std::move(stream));
  }
  // The result is the last filter's stage, the top of the chain.
  return stream;
}
