// The operator table of the content interpreter: one row per operator,
// sorted by name in byte order for bisection. A non-negative count is exact
// (surplus leading operands are dropped); -n means at most n operands.
#include <array>

#include "pdf/content/content_interpreter.h"

// checks holds one check per operand position. Positions beyond an operator's count stay
// value-initialised.
struct ContentInterpreter::OperatorEntry {
  const char* name;
  int32_t count;
  std::array<OperandCheck, kMaxOperands> checks;
  Handler handler;
};

namespace {

using C = OperandCheck;

// Fills the leading positions from the list and leaves the rest value-initialised.
constexpr std::array<OperandCheck, kMaxOperands> checks(std::initializer_list<OperandCheck> list) {
  std::array<OperandCheck, kMaxOperands> a{};
  size_t i = 0;
  for (OperandCheck c : list) a[i++] = c;
  return a;
}

// Puts the same check in the first n positions, for operators with a variable count.
constexpr std::array<OperandCheck, kMaxOperands> repeated(OperandCheck c, size_t n) {
  std::array<OperandCheck, kMaxOperands> a{};
  for (size_t i = 0; i < n; ++i) a[i] = c;
  return a;
}

}  // namespace

// Rows must stay in the order of operatorKey, because findOperator bisects. A shorter name sorts
// before its extensions ("B" < "B*" < "BDC"), quote marks sort before letters, and uppercase sorts
// before lowercase. A row out of place makes lookups fail.
const ContentInterpreter::OperatorEntry ContentInterpreter::kOperators[] = {
    {"\"", 3, checks({C::Num, C::Num, C::String}), &ContentInterpreter::opMoveSetShowText},
    {"'", 1, checks({C::String}), &ContentInterpreter::opMoveShowText},
    {"B", 0, checks({}), &ContentInterpreter::opFillStroke},
    {"B*", 0, checks({}), &ContentInterpreter::opEOFillStroke},
    {"BDC", 2, checks({C::Name, C::Props}), &ContentInterpreter::opBeginMarkedContent},
    {"BI", 0, checks({}), &ContentInterpreter::opBeginImage},
    {"BMC", 1, checks({C::Name}), &ContentInterpreter::opBeginMarkedContent},
    {"BT", 0, checks({}), &ContentInterpreter::opBeginText},
    {"BX", 0, checks({}), &ContentInterpreter::opBeginIgnoreUndef},
    {"CS", 1, checks({C::Name}), &ContentInterpreter::opSetStrokeColorSpace},
    {"DP", 2, checks({C::Name, C::Props}), &ContentInterpreter::opMarkPoint},
    {"Do", 1, checks({C::Name}), &ContentInterpreter::opXObject},
    {"EI", 0, checks({}), &ContentInterpreter::opEndImage},
    {"EMC", 0, checks({}), &ContentInterpreter::opEndMarkedContent},
    {"ET", 0, checks({}), &ContentInterpreter::opEndText},
    {"EX", 0, checks({}), &ContentInterpreter::opEndIgnoreUndef},
    {"F", 0, checks({}), &ContentInterpreter::opFill},
    {"G", 1, checks({C::Num}), &ContentInterpreter::opSetStrokeGray},
    {"ID", 0, checks({}), &ContentInterpreter::opImageData},
    {"J", 1, checks({C::Int}), &ContentInterpreter::opSetLineCap},
    {"K", 4, checks({C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opSetStrokeCMYKColor},
    {"M", 1, checks({C::Num}), &ContentInterpreter::opSetMiterLimit},
    {"MP", 1, checks({C::Name}), &ContentInterpreter::opMarkPoint},
    {"Q", 0, checks({}), &ContentInterpreter::opRestore},
    {"RG", 3, checks({C::Num, C::Num, C::Num}), &ContentInterpreter::opSetStrokeRGBColor},
    {"S", 0, checks({}), &ContentInterpreter::opStroke},
    {"SC", -4, repeated(C::Num, 4), &ContentInterpreter::opSetStrokeColor},
    {"SCN", -33, repeated(C::SCNArg, 33), &ContentInterpreter::opSetStrokeColorN},
    {"T*", 0, checks({}), &ContentInterpreter::opTextNextLine},
    {"TD", 2, checks({C::Num, C::Num}), &ContentInterpreter::opTextMoveSet},
    {"TJ", 1, checks({C::Array}), &ContentInterpreter::opShowSpaceText},
    {"TL", 1, checks({C::Num}), &ContentInterpreter::opSetTextLeading},
    {"Tc", 1, checks({C::Num}), &ContentInterpreter::opSetCharSpacing},
    {"Td", 2, checks({C::Num, C::Num}), &ContentInterpreter::opTextMove},
    {"Tf", 2, checks({C::Name, C::Num}), &ContentInterpreter::opSetFont},
    {"Tj", 1, checks({C::String}), &ContentInterpreter::opShowText},
    {"Tm", 6, checks({C::Num, C::Num, C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opSetTextMatrix},
    {"Tr", 1, checks({C::Int}), &ContentInterpreter::opSetTextRender},
    {"Ts", 1, checks({C::Num}), &ContentInterpreter::opSetTextRise},
    {"Tw", 1, checks({C::Num}), &ContentInterpreter::opSetWordSpacing},
    {"Tz", 1, checks({C::Num}), &ContentInterpreter::opSetHorizScaling},
    {"W", 0, checks({}), &ContentInterpreter::opClip},
    {"W*", 0, checks({}), &ContentInterpreter::opEOClip},
    {"b", 0, checks({}), &ContentInterpreter::opCloseFillStroke},
    {"b*", 0, checks({}), &ContentInterpreter::opCloseEOFillStroke},
    {"c", 6, checks({C::Num, C::Num, C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opCurveTo},
    {"cm", 6, checks({C::Num, C::Num, C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opConcat},
    {"cs", 1, checks({C::Name}), &ContentInterpreter::opSetFillColorSpace},
    {"d", 2, checks({C::Array, C::Num}), &ContentInterpreter::opSetDash},
    {"d0", 2, checks({C::Num, C::Num}), &ContentInterpreter::opSetCharWidth},
    {"d1", 6, checks({C::Num, C::Num, C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opSetCacheDevice},
    {"f", 0, checks({}), &ContentInterpreter::opFill},
    {"f*", 0, checks({}), &ContentInterpreter::opEOFill},
    {"g", 1, checks({C::Num}), &ContentInterpreter::opSetFillGray},
    {"gs", 1, checks({C::Name}), &ContentInterpreter::opSetExtGState},
    {"h", 0, checks({}), &ContentInterpreter::opClosePath},
    {"i", 1, checks({C::Num}), &ContentInterpreter::opSetFlat},
    {"j", 1, checks({C::Int}), &ContentInterpreter::opSetLineJoin},
    {"k", 4, checks({C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opSetFillCMYKColor},
    {"l", 2, checks({C::Num, C::Num}), &ContentInterpreter::opLineTo},
    {"m", 2, checks({C::Num, C::Num}), &ContentInterpreter::opMoveTo},
    {"n", 0, checks({}), &ContentInterpreter::opEndPath},
    {"q", 0, checks({}), &ContentInterpreter::opSave},
    {"re", 4, checks({C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opRectangle},
    {"rg", 3, checks({C::Num, C::Num, C::Num}), &ContentInterpreter::opSetFillRGBColor},
    {"ri", 1, checks({C::Name}), &ContentInterpreter::opSetRenderingIntent},
    {"s", 0, checks({}), &ContentInterpreter::opCloseStroke},
    {"sc", -4, repeated(C::Num, 4), &ContentInterpreter::opSetFillColor},
    {"scn", -33, repeated(C::SCNArg, 33), &ContentInterpreter::opSetFillColorN},
    {"sh", 1, checks({C::Name}), &ContentInterpreter::opShFill},
    {"v", 4, checks({C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opCurveTo1},
    {"w", 1, checks({C::Num}), &ContentInterpreter::opSetLineWidth},
    {"y", 4, checks({C::Num, C::Num, C::Num, C::Num}), &ContentInterpreter::opCurveTo2},
};

int32_t ContentInterpreter::operatorCount() {
  // Number of rows, also the size of the key table.
  return static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]));
}

namespace {

// Operator names have at most three bytes: packed big-endian into a word
// (zero padded), they compare as integers in the same order as by bytes.
// Longer names get no key (they name no operator).
bool operatorKey(const char* name, uint32_t* key) {
  // For example, "Tf" packs as 0x54660000. Zero padding makes a name sort before every longer name
  // with the same start.
  uint32_t k = 0;
  int i = 0;
  for (; i < 4 && name[i]; ++i) k |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (24 - 8 * i);
  // A fourth byte means the name is at least four long, and no operator matches it.
  if (i == 4) return false;
  *key = k;
  return true;
}

}  // namespace

const ContentInterpreter::OperatorEntry* ContentInterpreter::findOperator(const char* name) {
  // Keys are built once, on the first lookup. Every name in the table fits in three bytes, so each
  // key is filled.
  static const std::array<uint32_t, sizeof(kOperators) / sizeof(kOperators[0])> keys = [] {
    std::array<uint32_t, sizeof(kOperators) / sizeof(kOperators[0])> k{};
    for (size_t i = 0; i < k.size(); ++i) operatorKey(kOperators[i].name, &k[i]);
    return k;
  }();
  uint32_t key;
  if (!operatorKey(name, &key)) return nullptr;
  // Bisection over keys, which must mirror the sorted table.
  int32_t lo = 0, hi = operatorCount() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    uint32_t k = keys[static_cast<size_t>(mid)];
    if (key == k) return &kOperators[mid];
    if (key < k) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

void ContentInterpreter::executeOperator(const PdfObject& command, PdfObject* args, int32_t numArgs) {
  const OperatorEntry* op = findOperator(command.getCommand());
  // Unknown operators are ignored.
  if (!op) return;
  if (op->count >= 0) {
    // Too few operands for an exact count drops the operator.
    if (numArgs < op->count) return;
    if (numArgs > op->count) {
      // Surplus leading operands are skipped and the last count are kept; for example, "1 2 3 Td"
      // passes 2 and 3.
      args += numArgs - op->count;
      numArgs = op->count;
    }
  } else if (numArgs > -op->count) {
    return;
  }
  // Each operand is checked against its position's check. One mismatch drops the whole operator
  // before the handler runs.
  for (int32_t i = 0; i < numArgs; ++i)
    if (!checkOperand(args[i], op->checks[static_cast<size_t>(i)])) return;
  (this->*(op->handler))(args, numArgs);
}
