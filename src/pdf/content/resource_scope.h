// ResourceScope: one resource dictionary in force in the content
// interpreter (the page's, a form's, a pattern's, a Type 3 font's). The
// interpreter keeps a stack of them and looks names up from the innermost
// outwards.
//
// The "Font" entry becomes a FontDictionary (owned); "XObject",
// "ColorSpace", "Pattern", "Shading", "ExtGState" and "Properties" are kept
// as the dictionaries found (Null when missing or not dictionaries). A scope
// built from no dictionary has everything empty.
#pragma once

#include <memory>

#include "pdf/content/font_dictionary.h"
#include "pdf/object/pdf_object.h"

class DocumentFontCache;
class ObjectResolver;
class PdfDict;

class ResourceScope {
public:
  // fontCache (may be null) holds the document's fonts.
  ResourceScope(ObjectResolver* doc, const PdfDict* resources, DocumentFontCache* fontCache = nullptr);
  ~ResourceScope();

  const FontDictionary* fonts() const { return fonts_.get(); }
  const PdfObject& xObjects() const { return xObjects_; }
  const PdfObject& colorSpaces() const { return colorSpaces_; }
  const PdfObject& patterns() const { return patterns_; }
  const PdfObject& shadings() const { return shadings_; }
  const PdfObject& extGStates() const { return extGStates_; }
  // "Properties": the property lists of marked content ("BDC /OC /name").
  const PdfObject& properties() const { return properties_; }

private:
  std::unique_ptr<FontDictionary> fonts_;
  PdfObject xObjects_;
  PdfObject colorSpaces_;
  PdfObject patterns_;
  PdfObject shadings_;
  PdfObject extGStates_;
  PdfObject properties_;
};
