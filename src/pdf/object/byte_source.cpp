/*
 * Gives a source's stream dictionary, or null when none is held.
 */
#include "pdf/object/byte_source.h"

ByteSource::~ByteSource() = default;

PdfDict* ByteSource::dictionary() { return dict_.isDict() ? dict_.getDict() : nullptr; }
