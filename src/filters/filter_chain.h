// Building decoding chains from stream dictionaries.
//
// buildFilterChain() stacks the decoders named by "Filter" (or "F") with the
// parameters of "DecodeParms" (or "DP") on top of a stream; makeDecoder()
// makes one decoder by filter name. Unknown names, and array elements that
// are not names, make an EmptyDecoder, so the data decodes to nothing; the
// chain is never refused. An array longer than limits::kMaxFilterChainLength
// makes one EmptyDecoder. Ownership of the given stream always moves into
// the result.
//
// Decoders are found in one table (filter_chain.cpp): a row holds the full
// name, the abbreviation and a factory that reads the decoder's parameters.
// A new decoder is added by adding its row.
#pragma once

#include <memory>

#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"

class DecodeParams;
class PdfDict;

// Makes one decoder reading from inner, with its parameters.
using DecoderFactory = std::unique_ptr<PdfStream> (*)(std::unique_ptr<PdfStream> inner, const DecodeParams& params);

struct DecoderRow {
  const char* name;          // "FlateDecode"
  const char* abbreviation;  // "Fl", or null when the filter has none
  DecoderFactory make;
};

// The top of the decoding chain for a stream object whose data is `stream`
// (after any decrypting stage). dict may be null (no filters).
std::unique_ptr<PdfStream> buildFilterChain(std::unique_ptr<PdfStream> stream, PdfDict* dict);

// One decoder by exact (case-sensitive) filter name or abbreviation; an
// EmptyDecoder for any other name. params: a Dictionary, or anything else
// for all defaults.
std::unique_ptr<PdfStream> makeDecoder(const char* name, std::unique_ptr<PdfStream> inner, const PdfObject& params);

// The row for a filter name, or null (exposed for tests).
const DecoderRow* findDecoderRow(const char* name);
