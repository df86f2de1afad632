// XObjects, inline images, forms, soft masks and annotation appearances.
//
// Images: the dictionary (full or abbreviated keys) is checked and the data
// handed to the device with its color map and mask; anything unusable skips
// the image (inline data is still consumed up to "EI"). Forms run between a
// save and a restore with their resources, matrix and box clip, as
// transparency groups when they say so; nesting is bounded by
// kMaxFormDepth, a form reached again while it is being drawn (directly
// or through other forms) is skipped, and a page runs at most
// limits::kMaxFormRunsPerPage forms.
#include <algorithm>
#include <cmath>

#include "filters/filter_chain.h"
#include "filters/inline_source.h"
#include "pdf/content/annotation_border.h"
#include "pdf/content/color_space.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/device_color_space.h"
#include "pdf/content/image_color_map.h"
#include "pdf/content/pdf_function.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "util/limits.h"

namespace {

// Color-key mask elements read from a "Mask" array (min and max for up to
// 32 components).
constexpr int32_t kMaxColorKeyEntries = 64;
// The work counter grows by an image's sample count, at most this.
constexpr int64_t kMaxImageWork = 1000;

// The entry under its full key, else under its abbreviation (inline images).
PdfObject findEither(const PdfDict& dict, const char* full, const char* abbreviation) {
  PdfObject obj = dict.find(full);
  if (obj.isNull() && abbreviation) obj = dict.find(abbreviation);
  return obj;
}

// Four numbers of an array; false when it is not an array of at least four
// numbers.
bool readBox(const PdfObject& obj, double box[4]) {
  if (!obj.isArray() || obj.getArray()->size() < 4) return false;
  for (int32_t i = 0; i < 4; ++i)
    if (!obj.getArray()->getNum(i, &box[i])) return false;
  return true;
}

// "Matrix": six numbers, else identity.
void readMatrix(const PdfDict& dict, double m[6]) {
  static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  std::copy(kIdentity, kIdentity + 6, m);
  PdfObject obj = dict.find("Matrix");
  if (!obj.isArray() || obj.getArray()->size() != 6) return;
  double v[6];
  for (int32_t i = 0; i < 6; ++i)
    if (!obj.getArray()->getNum(i, &v[i])) return;
  std::copy(v, v + 6, m);
}

// What a form XObject or soft-mask group draws with: its "BBox", "Matrix"
// (identity when absent) and "Resources" (kept here, so that a resolved
// dictionary lives as long as the frame).
struct FormFrame {
  double box[4];
  double matrix[6];
  PdfObject resources = PdfObject::makeNull();
  const PdfDict* resourceDict() const { return resources.isDict() ? resources.getDict() : nullptr; }
};

// False when the stream has no dictionary or no valid "BBox".
bool readFormFrame(const PdfObject& stream, FormFrame* frame) {
  const PdfDict* dict = stream.getStreamDict();
  if (!dict || !readBox(dict->find("BBox"), frame->box)) return false;
  readMatrix(*dict, frame->matrix);
  frame->resources = dict->find("Resources");
  return true;
}

// A mask "Decode": absent is not inverted, an array whose first element is
// the integer 1 inverts; false for anything else.
bool readMaskDecode(const PdfDict& dict, bool* invert) {
  PdfObject decode = findEither(dict, "Decode", "D");
  *invert = false;
  if (decode.isNull()) return true;
  if (!decode.isArray()) return false;
  PdfObject first = decode.getArray()->size() > 0 ? decode.getArray()->at(0) : PdfObject::makeNull();
  *invert = first.isInt() && first.getInt() == 1;
  return true;
}

bool readInt(const PdfDict& dict, const char* full, const char* abbreviation, int32_t* out) {
  PdfObject obj = findEither(dict, full, abbreviation);
  if (!obj.isInt()) return false;
  *out = obj.getInt();
  return true;
}

}  // namespace

// Marks a form as being drawn for the scope; a form already marked is
// refused, so a form that draws itself ends at once.
class ContentInterpreter::FormGuard {
public:
  FormGuard(std::vector<ObjectRef>* active, const PdfObject& raw) : active_(active) {
    if (!raw.isRef()) return;
    const ObjectRef ref = raw.getRef();
    for (const ObjectRef& r : *active_)
      if (r.num == ref.num && r.gen == ref.gen) {
        refused_ = true;
        return;
      }
    active_->push_back(ref);
    pushed_ = true;
  }
  ~FormGuard() {
    if (pushed_) active_->pop_back();
  }
  FormGuard(const FormGuard&) = delete;
  FormGuard& operator=(const FormGuard&) = delete;
  bool refused() const { return refused_; }

private:
  std::vector<ObjectRef>* active_;
  bool pushed_ = false;
  bool refused_ = false;
};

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
    if (device_->handlesFormObjects() && raw.isRef()) {
      device_->drawFormByReference(raw.getRef());
    } else {
      FormGuard guard(&activeForms_, raw);
      if (!guard.refused()) drawForm(obj);
    }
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

void ContentInterpreter::drawImage(const PdfObject& stream, const PdfObject* reference, bool isInline) {
  PdfStream* data = stream.getStream();
  const PdfDict* dictPtr = stream.getStreamDict();
  if (!data || !dictPtr) return;
  const PdfDict& dict = *dictPtr;
  int reportedBits = 0, reportedMode = 0;
  data->reportImageFormat(&reportedBits, &reportedMode);

  int32_t width, height;
  if (!readInt(dict, "Width", "W", &width) || !readInt(dict, "Height", "H", &height)) return;
  PdfObject maskFlag = findEither(dict, "ImageMask", "IM");
  bool isMask = false;
  if (maskFlag.isBool()) isMask = maskFlag.getBool();
  else if (!maskFlag.isNull()) return;

  int32_t bits = reportedBits;
  if (bits <= 0) {
    PdfObject bpc = findEither(dict, "BitsPerComponent", "BPC");
    if (bpc.isInt()) bits = bpc.getInt();
    else if (bpc.isNull() && isMask) bits = 1;
    else return;
  }
  addWork(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(width) * height, kMaxImageWork)));

  if (isMask) {
    bool invert;
    if (bits != 1 || !readMaskDecode(dict, &invert)) return;
    device_->drawStencilMask(state_.get(), reference, data, width, height, invert, isInline);
    return;
  }

  PdfObject csObj = findEither(dict, "ColorSpace", "CS");
  std::unique_ptr<ColorSpace> space;
  if (csObj.isNull()) {
    if (reportedMode == kColorModeGray) space = parseColorSpace(PdfObject::makeName("DeviceGray"));
    else if (reportedMode == kColorModeRgb) space = parseColorSpace(PdfObject::makeName("DeviceRGB"));
    else if (reportedMode == kColorModeCmyk) space = parseColorSpace(PdfObject::makeName("DeviceCMYK"));
  } else {
    PdfObject found = csObj.isName() ? lookupColorSpace(csObj.getName()) : PdfObject::makeNull();
    space = parseColorSpace(found.isNull() ? csObj : found);
  }
  if (!space) return;
  PdfObject decode = findEither(dict, "Decode", "D");
  ImageColorMap colorMap(bits, &decode, std::move(space));
  if (!colorMap.isValid()) return;

  PdfObject smask = dict.find("SMask");
  PdfObject mask = dict.find("Mask");
  if (smask.isStream()) {
    if (isInline || !smask.getStreamDict()) return;
    const PdfDict& md = *smask.getStreamDict();
    int32_t maskWidth, maskHeight, maskBits;
    if (!readInt(md, "Width", "W", &maskWidth) || !readInt(md, "Height", "H", &maskHeight) ||
        !readInt(md, "BitsPerComponent", "BPC", &maskBits)) {
      return;
    }
    PdfObject maskCs = findEither(md, "ColorSpace", "CS");
    PdfObject found = maskCs.isName() ? lookupColorSpace(maskCs.getName()) : PdfObject::makeNull();
    std::unique_ptr<ColorSpace> maskSpace = parseColorSpace(found.isNull() ? maskCs : found);
    if (!maskSpace || maskSpace->kind() != ColorSpaceKind::DeviceGray) return;
    PdfObject maskDecode = findEither(md, "Decode", "D");
    ImageColorMap maskMap(maskBits, &maskDecode, std::move(maskSpace));
    if (!maskMap.isValid()) return;
    device_->drawImageWithAlphaMask(state_.get(), reference, data, width, height, &colorMap,
                                    smask.getStream(), maskWidth, maskHeight, &maskMap);
  } else if (mask.isArray()) {
    const PdfArray& array = *mask.getArray();
    int32_t ranges[kMaxColorKeyEntries] = {};
    const int32_t count = std::min<int32_t>(array.size(), kMaxColorKeyEntries);
    // A color key needs a min and a max per component, all integers.
    if (count < 2 * colorMap.componentCount()) return;
    for (int32_t i = 0; i < count; ++i) {
      PdfObject v = array.at(i);
      if (!v.isInt()) return;
      ranges[i] = v.getInt();
    }
    device_->drawRasterImage(state_.get(), reference, data, width, height, &colorMap, ranges, false);
  } else if (mask.isStream()) {
    if (isInline || !mask.getStreamDict()) return;
    const PdfDict& md = *mask.getStreamDict();
    int32_t maskWidth, maskHeight;
    if (!readInt(md, "Width", "W", &maskWidth) || !readInt(md, "Height", "H", &maskHeight)) return;
    PdfObject im = findEither(md, "ImageMask", "IM");
    if (!im.isBool() || !im.getBool()) return;
    bool invert;
    if (!readMaskDecode(md, &invert)) return;
    device_->drawImageWithStencil(state_.get(), reference, data, width, height, &colorMap, mask.getStream(),
                                  maskWidth, maskHeight, invert);
  } else {
    device_->drawRasterImage(state_.get(), reference, data, width, height, &colorMap, nullptr, isInline);
  }
}

void ContentInterpreter::drawForm(const PdfObject& stream) {
  if (formDepth_ > kMaxFormDepth || formRuns_ >= limits::kMaxFormRunsPerPage) return;
  ++formRuns_;
  FormFrame frame;
  if (!readFormFrame(stream, &frame)) return;
  const PdfDict* dict = stream.getStreamDict();

  bool group = false, isolated = false, knockout = false;
  std::unique_ptr<ColorSpace> blendingSpace;
  PdfObject groupObj = dict->find("Group");
  if (groupObj.isDict() && groupObj.getDict()->find("S").isName("Transparency")) {
    group = true;
    const PdfDict& g = *groupObj.getDict();
    PdfObject cs = g.find("CS");
    if (!cs.isNull()) blendingSpace = parseColorSpace(cs);
    g.findBool("I", &isolated);
    g.findBool("K", &knockout);
  }
  ++formDepth_;
  runForm(stream, frame.resourceDict(), frame.matrix, frame.box, group, false, blendingSpace.get(), isolated, knockout,
          false, nullptr, nullptr);
  --formDepth_;
}

void ContentInterpreter::drawSoftMask(const PdfObject& group, bool alpha, std::unique_ptr<ColorSpace> blendingSpace,
                                      bool isolated, bool knockout, const PdfFunction* transfer,
                                      const ColorValue& backdrop) {
  if (formDepth_ > kMaxFormDepth || formRuns_ >= limits::kMaxFormRunsPerPage) return;
  ++formRuns_;
  FormGuard guard(&activeForms_, softMaskGroupRef_);
  if (guard.refused()) return;
  FormFrame frame;
  if (!readFormFrame(group, &frame)) return;
  ++formDepth_;
  runForm(group, frame.resourceDict(), frame.matrix, frame.box, true, true, blendingSpace.get(), isolated, knockout,
          alpha, transfer, &backdrop);
  --formDepth_;
}

void ContentInterpreter::runForm(const PdfObject& stream, const PdfDict* resources, const double matrix[6],
                                 const double box[4], bool group, bool softMask, const ColorSpace* blendingSpace,
                                 bool isolated, bool knockout, bool alpha, const PdfFunction* transfer,
                                 const ColorValue* backdrop) {
  pushResources(resources);
  saveGraphicsState();
  state_->clearPath();

  state_->concatTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
  device_->onTransformChanged(state_.get(), matrix);
  fontChanged_ = true;

  GraphicsPath& path = state_->path();
  path.moveTo(box[0], box[1]);
  path.lineTo(box[2], box[1]);
  path.lineTo(box[2], box[3]);
  path.lineTo(box[0], box[3]);
  path.closeSubpath();
  state_->intersectClipBoxWithPath();
  device_->clipToPath(state_.get());
  state_->clearPath();

  const bool asGroup = group || softMask;
  if (asGroup) {
    GraphicsState* s = state_.get();
    if (s->blendMode() != 0) {
      s->setBlendMode(0);
      device_->onBlendModeChanged(s);
    }
    if (s->fillOpacity() != 1) {
      s->setFillOpacity(1);
      device_->onFillAlphaChanged(s);
    }
    if (s->strokeOpacity() != 1) {
      s->setStrokeOpacity(1);
      device_->onStrokeAlphaChanged(s);
    }
    device_->removeSoftMask(s);
    device_->beginGroup(s, box, blendingSpace, isolated, knockout, softMask);
  }

  double savedBase[6];
  std::copy(baseMatrix_, baseMatrix_ + 6, savedBase);
  std::copy(state_->ctm(), state_->ctm() + 6, baseMatrix_);

  runEnclosed(stream);

  if (asGroup) device_->endGroup(state_.get());
  std::copy(savedBase, savedBase + 6, baseMatrix_);
  restoreGraphicsState();
  popResources();

  if (softMask) {
    ColorValue none;
    device_->applySoftMask(state_.get(), box, alpha, transfer, backdrop ? *backdrop : none);
  } else if (group) {
    device_->compositeGroup(state_.get(), box);
  }
}

void ContentInterpreter::drawAnnotationAppearance(const PdfObject& appearance, const AnnotationBorder* border,
                                                  double xMin, double yMin, double xMax, double yMax) {
  // The rectangle in the current user space: base matrix, then the inverse
  // of the CTM.
  const double* ctm = state_->ctm();
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  if (!(std::fabs(det) > 0)) return;
  auto toUser = [&](double x, double y, double* ux, double* uy) {
    const double dx = baseMatrix_[0] * x + baseMatrix_[2] * y + baseMatrix_[4] - ctm[4];
    const double dy = baseMatrix_[1] * x + baseMatrix_[3] * y + baseMatrix_[5] - ctm[5];
    *ux = (ctm[3] * dx - ctm[2] * dy) / det;
    *uy = (ctm[0] * dy - ctm[1] * dx) / det;
  };
  double x0, y0, x1, y1;
  toUser(xMin, yMin, &x0, &y0);
  toUser(xMax, yMax, &x1, &y1);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);

  if (appearance.isStream() && appearance.getStreamDict()) {
    const PdfDict& dict = *appearance.getStreamDict();
    double box[4];
    if (!readBox(dict.find("BBox"), box)) return;
    double m[6];
    readMatrix(dict, m);
    double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
    const double corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}};
    for (int i = 0; i < 4; ++i) {
      const double tx = m[0] * corners[i][0] + m[2] * corners[i][1] + m[4];
      const double ty = m[1] * corners[i][0] + m[3] * corners[i][1] + m[5];
      if (i == 0 || tx < fx0) fx0 = tx;
      if (i == 0 || tx > fx1) fx1 = tx;
      if (i == 0 || ty < fy0) fy0 = ty;
      if (i == 0 || ty > fy1) fy1 = ty;
    }
    const double sx = fx1 == fx0 ? 1 : (x1 - x0) / (fx1 - fx0);
    const double sy = fy1 == fy0 ? 1 : (y1 - y0) / (fy1 - fy0);
    const double fitted[6] = {m[0] * sx, m[1] * sy, m[2] * sx, m[3] * sy, sx * (m[4] - fx0) + x0,
                              sy * (m[5] - fy0) + y0};
    PdfObject resources = dict.find("Resources");
    runForm(appearance, resources.isDict() ? resources.getDict() : nullptr, fitted, box, false, false, nullptr,
            false, false, false, nullptr, nullptr);
  }
  if (border && border->width > 0) drawAnnotationBorder(*border, x0, y0, x1, y1);
}

// The border of a link: stroked in its RGB color around the rectangle (or
// under it when underlined), its width and dashes scaled from default user
// space into the current one.
void ContentInterpreter::drawAnnotationBorder(const AnnotationBorder& border, double x0, double y0, double x1,
                                              double y1) {
  GraphicsState* s = state_.get();
  if (s->strokeColorSpace()->kind() != ColorSpaceKind::DeviceRGB) {
    s->setStrokePattern(nullptr);
    s->setStrokeColorSpace(std::make_unique<RgbColorSpace>());
    device_->onStrokeColorSpaceChanged(s);
  }
  ColorValue color;
  color.c[0] = toFixed(border.r);
  color.c[1] = toFixed(border.g);
  color.c[2] = toFixed(border.b);
  s->setStrokeColor(color);
  device_->onStrokeColorChanged(s);

  // One unit of default user space, as a length in the current user space.
  const double* ctm = s->ctm();
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  const double bx = baseMatrix_[0] + baseMatrix_[2], by = baseMatrix_[1] + baseMatrix_[3];
  const double u = (ctm[3] * bx - ctm[2] * by) / det, v = (ctm[0] * by - ctm[1] * bx) / det;
  const double scale = std::sqrt((u * u + v * v) / 2);
  s->setLineWidth(border.width * scale);
  device_->onLineWidthChanged(s);
  if (border.kind == AnnotationBorderKind::Dashed && !border.dash.empty()) {
    std::vector<double> dash(border.dash);
    for (double& d : dash) d *= scale;
    s->setDash(std::move(dash), 0);
    device_->onDashChanged(s);
  }

  s->clearPath();
  GraphicsPath& path = s->path();
  path.moveTo(x0, y0);
  path.lineTo(x1, y0);
  if (border.kind != AnnotationBorderKind::Underlined) {
    path.lineTo(x1, y1);
    path.lineTo(x0, y1);
    path.closeSubpath();
  }
  device_->strokePath(s);
  s->clearPath();
}
