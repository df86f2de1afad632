// XObjects, inline images, forms, soft masks and annotation appearances.
// Images and forms are not drawn yet: "Do" and "BI" find and check their
// objects, inline image data is consumed up to "EI" so that the content
// continues after it, and forms, soft-mask groups and appearances are
// skipped.
#include "pdf/content/content_interpreter.h"
#include "filters/filter_chain.h"
#include "filters/inline_source.h"
#include "pdf/content/color_space.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"

void ContentInterpreter::opXObject(PdfObject* args, int32_t) {
  if (contentHidden()) return;
  PdfObject obj, raw;
  if (!lookupXObject(args[0].getName(), &obj, &raw) || !obj.isStream() || !obj.getStreamDict()) return;
  const PdfDict& dict = *obj.getStreamDict();
  if (!isOptionalContentVisible(dict.findRaw("OC"))) return;
  PdfObject subtype = dict.find("Subtype");
  if (!subtype.isName()) return;
  if (subtype.isName("Image")) {
    if (device_->wantsNonTextContent()) drawImage(obj, &raw, false);
  } else if (subtype.isName("Form")) {
    if (device_->handlesFormObjects() && raw.isRef()) device_->drawFormByReference(raw.getRef());
    else drawForm(obj);
  } else if (subtype.isName("PS")) {
    PdfObject level1 = dict.find("Level1");
    device_->passPostScriptObject(obj.getStream(), level1.isStream() ? level1.getStream() : nullptr);
  }
}

void ContentInterpreter::opBeginImage(PdfObject*, int32_t) {
  // The image dictionary: name keys with their values, up to "ID".
  PdfObject dictObj = PdfObject::makeDict(doc_);
  PdfDict& dict = *dictObj.getDict();
  for (;;) {
    PdfObject obj = parser_->readObject();
    if (obj.isEOF()) return;
    if (obj.isCommand("ID")) break;
    if (obj.isCommand() || !obj.isName()) continue;
    PdfObject value = parser_->readObject();
    if (value.isEOF()) return;
    dict.insert(obj.getName(), std::move(value));
  }
  PdfStream* content = parser_->lexer()->currentStream();
  if (!content) return;
  std::unique_ptr<PdfStream> data = buildFilterChain(
      std::make_unique<InlineSource>(content, dictObj, false, 0), &dict);
  PdfObject image = PdfObject::makeStream(std::move(data));
  if (!contentHidden()) drawImage(image, nullptr, true);
  // Whatever the image left unread runs up to "EI".
  int c1 = content->nextByte();
  while (c1 >= 0) {
    int c2 = content->nextByte();
    if (c1 == 'E' && c2 == 'I') break;
    c1 = c2;
  }
}

void ContentInterpreter::opImageData(PdfObject*, int32_t) {}
void ContentInterpreter::opEndImage(PdfObject*, int32_t) {}

void ContentInterpreter::drawImage(const PdfObject&, const PdfObject*, bool) {}

void ContentInterpreter::drawForm(const PdfObject&) {}

void ContentInterpreter::drawSoftMask(const PdfObject&, bool, std::unique_ptr<ColorSpace>, bool, bool,
                                      const PdfFunction*, const ColorValue&) {}

void ContentInterpreter::drawAnnotationAppearance(const PdfObject&, const AnnotationBorder*, double, double, double,
                                                  double) {}
