/*
 * Compiles a PostScript calculator program into a flat vector of Instruction values and runs it on
 * a small typed stack. Compiler reads tokens and emits one instruction per number or operator.
 * Each nested block goes behind a three-slot header that becomes an if or ifelse once the
 * following operator is read; every block ends in a return. Machine pushes the inputs, runs from
 * position 0 and recurses into blocks, treating missing or wrongly typed operands as 0 or false
 * rather than failing.
 */
#include "pdf/content/calculator_program.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "util/checked_math.h"
#include "util/limits.h"

namespace {

// The operator names, sorted for bisection; the index is the operator code.
constexpr const char* kOperatorNames[] = {
    "abs",   "add",   "and",  "atan", "bitshift", "ceiling", "copy",  "cos",      "cvi", "cvr",
    "div",   "dup",   "eq",   "exch", "exp",      "false",   "floor", "ge",       "gt",  "idiv",
    "index", "le",    "ln",   "log",  "lt",       "mod",     "mul",   "ne",       "neg", "not",
    "or",    "pop",   "roll", "round", "sin",     "sqrt",    "sub",   "true", "truncate", "xor"};
constexpr int32_t kOperatorCount = sizeof(kOperatorNames) / sizeof(kOperatorNames[0]);
static_assert(kOperatorCount == 40);

// kIf, kIfElse and kReturn lie past the name table, so no word compiles to them; only compileBlock
// emits them.
enum Op : int32_t {
  kAbs, kAdd, kAnd, kAtan, kBitshift, kCeiling, kCopy, kCos, kCvi, kCvr,
  kDiv, kDup, kEq, kExch, kExp, kFalse, kFloor, kGe, kGt, kIdiv,
  kIndex, kLe, kLn, kLog, kLt, kMod, kMul, kNe, kNeg, kNot,
  kOr, kPop, kRoll, kRound, kSin, kSqrt, kSub, kTrue, kTruncate, kXor,
  kIf, kIfElse, kReturn
};

// Pushes past this many entries are dropped silently rather than failing the run.
constexpr int32_t kStackSize = 100;
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// Bisection over the sorted names; -1 when the word is not an operator.
int32_t lookupOperator(std::string_view word) {
  // Example: "dup" is compared with "idiv" (19), "cvr" (9) and "exp" (14), then matches at 11,
  // which is kDup.
  int32_t lo = 0, hi = kOperatorCount - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int cmp = word.compare(kOperatorNames[mid]);
    if (cmp == 0) return mid;
    if (cmp < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return -1;
}

// NUL, tab, line feed, form feed, carriage return and space separate tokens.
bool isSpace(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isAlnum(uint8_t c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Two's-complement wrapping arithmetic: programs may overflow, C++ must not.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }


}  // namespace

using Instruction = CalculatorProgram::Instruction;
using Tag = CalculatorProgram::Tag;

// ---- compiling ----

class CalculatorProgram::Compiler {
public:
  Compiler(const uint8_t* text, size_t length, std::vector<Instruction>& code)
      : p_(text), end_(text + length), code_(code) {}

  bool compileProgram() {
    // The program must open with "{"; text after its matching "}" is not read.
    if (next() != Kind::Open) return false;
    return compileBlock(1);
  }

private:
  enum class Kind { End, Open, Close, Int, Real, Word };

  Kind next() {
    while (p_ < end_) {
      if (isSpace(*p_)) {
        ++p_;
      } else if (*p_ == '%') {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
      } else {
        break;
      }
    }
    if (p_ >= end_) return Kind::End;
    const uint8_t* start = p_;
    uint8_t c = *p_++;
    if (c == '{') return Kind::Open;
    if (c == '}') return Kind::Close;
    // A number token runs greedily over digits, "." and "-". So "1-2" is one token read as 12, and
    // "3.5.1" reads as 3.51.
    if (isDigit(c) || c == '.' || c == '-') {
      while (p_ < end_ && (isDigit(*p_) || *p_ == '.' || *p_ == '-')) ++p_;
      return parseNumber(start, p_);
    }
    while (p_ < end_ && isAlnum(*p_)) ++p_;
    word_ = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    return Kind::Word;
  }

  // Locale-free: a leading "-" negates, digits accumulate, "." starts the
  // fraction, any further "-" is ignored.
  Kind parseNumber(const uint8_t* s, const uint8_t* e) {
    bool negative = *s == '-';
    bool real = false;
    uint32_t whole = 0;
    double realWhole = 0, fraction = 0, scale = 0.1;
    for (const uint8_t* q = s; q < e; ++q) {
      if (*q == '.') {
        real = true;
      } else if (isDigit(*q)) {
        if (real) {
          fraction += (*q - '0') * scale;
          scale *= 0.1;
        } else {
          // The integer form wraps modulo 2^32 while the double form keeps the magnitude; which
          // one is used depends on whether a "." appeared.
          whole = whole * 10 + static_cast<uint32_t>(*q - '0');
          realWhole = realWhole * 10 + (*q - '0');
        }
      }
    }
    if (real) {
      real_ = realWhole + fraction;
      if (negative) real_ = -real_;
      return Kind::Real;
    }
    // The negation is done in unsigned arithmetic: "-2147483648" gives whole 2147483648 and ends
    // as -2147483648 without signed overflow.
    int_ = static_cast<int32_t>(negative ? 0u - whole : whole);
    return Kind::Int;
  }

  void emitOp(int32_t op) { emit(Tag::Op).i = op; }
  Instruction& emit(Tag tag) {
    // push_back may reallocate, so the returned reference is used at once; block patching keeps
    // the index at rather than a reference for this reason.
    code_.push_back(Instruction{tag, {}});
    return code_.back();
  }

  // Compiles up to and including the closing brace of a block whose opening
  // brace was just read.
  bool compileBlock(int32_t depth) {
    for (;;) {
      switch (next()) {
        case Kind::End:
          return false;
        case Kind::Int:
          emit(Tag::Int).i = int_;
          break;
        case Kind::Real:
          emit(Tag::Real).r = real_;
          break;
        case Kind::Word: {
          int32_t op = lookupOperator(word_);
          if (op < 0) return false;
          emitOp(op);
          break;
        }
        case Kind::Close:
          // Every block ends in a return, which is where Machine::run stops.
          emitOp(kReturn);
          return true;
        case Kind::Open: {
          if (depth >= limits::kMaxCalculatorNesting) return false;
          // In the header, slot at becomes the if or ifelse operator, at + 1 holds the start of
          // the else block, and at + 2 holds the position after the construct. The first block
          // starts at at + 3. Example: "{ 1 { 2 } if }" compiles to Int 1, Op if, Block, Block 6,
          // Int 2, Return, Return.
          size_t at = code_.size();
          for (int i = 0; i < 3; ++i) emit(Tag::Block).i = 0;
          if (!compileBlock(depth + 1)) return false;
          Kind k = next();
          int32_t second = -1;
          if (k == Kind::Open) {
            second = static_cast<int32_t>(code_.size());
            if (!compileBlock(depth + 1)) return false;
            k = next();
          }
          // Blocks may appear only as operands of if (one block) or ifelse (two); anything else
          // fails the compile.
          if (k != Kind::Word) return false;
          if (second < 0 && word_ == "if") {
            code_[at].tag = Tag::Op;
            code_[at].i = kIf;
          } else if (second >= 0 && word_ == "ifelse") {
            code_[at].tag = Tag::Op;
            code_[at].i = kIfElse;
            code_[at + 1].i = second;
          } else {
            return false;
          }
          code_[at + 2].i = static_cast<int32_t>(code_.size());
          break;
        }
      }
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  std::vector<Instruction>& code_;
  std::string_view word_;
  int32_t int_ = 0;
  double real_ = 0;
};

bool CalculatorProgram::compile(const uint8_t* text, size_t length) {
  code_.clear();
  Compiler compiler(text, length, code_);
  if (!compiler.compileProgram()) {
    // A failed compile leaves no code, so run then returns all zeros.
    code_.clear();
    return false;
  }
  return true;
}

// ---- running ----

class CalculatorProgram::Machine {
public:
  explicit Machine(const std::vector<Instruction>& code) : code_(code) {}

  void pushReal(double r) {
    if (size_ < kStackSize) stack_[size_++] = Entry{Tag::Real, r, 0, false};
  }
  void pushInt(int32_t i) {
    if (size_ < kStackSize) stack_[size_++] = Entry{Tag::Int, 0, i, false};
  }
  void pushBool(bool b) {
    if (size_ < kStackSize) stack_[size_++] = Entry{Tag::Bool, 0, 0, b};
  }

  // An empty stack yields 0; a boolean is still popped and yields 0.
  double popNumber() {
    if (size_ == 0) return 0;
    const Entry& e = stack_[--size_];
    return e.tag == Tag::Real ? e.r : e.tag == Tag::Int ? e.i : 0;
  }
  // A real is popped and yields 0, so integer-only operators such as idiv and bitshift treat real
  // operands as 0.
  int32_t popInt() {
    if (size_ == 0) return 0;
    const Entry& e = stack_[--size_];
    return e.tag == Tag::Int ? e.i : 0;
  }
  bool popBool() {
    if (size_ == 0) return false;
    const Entry& e = stack_[--size_];
    return e.tag == Tag::Bool ? e.b : false;
  }

  // Runs the block starting at pos up to its return instruction.
  void run(int32_t pos) {
    for (;;) {
      const Instruction& ins = code_[pos];
      switch (ins.tag) {
        case Tag::Int:
          pushInt(ins.i);
          ++pos;
          break;
        case Tag::Real:
          pushReal(ins.r);
          ++pos;
          break;
        case Tag::Bool:
          pushBool(ins.b);
          ++pos;
          break;
        case Tag::Block:  // never reached: blocks are entered through their operator
          return;
        case Tag::Op:
          if (ins.i == kReturn) return;
          if (ins.i == kIf) {
            // The then-block starts just past the three-slot header, and code_[pos + 2] holds
            // where execution resumes whether or not it ran.
            if (popBool()) run(pos + 3);
            pos = code_[pos + 2].i;
          } else if (ins.i == kIfElse) {
            // code_[pos + 1] holds the start of the else block; both branches resume at code_[pos
            // + 2]. Recursion is bounded by the compiler's nesting limit.
            run(popBool() ? pos + 3 : code_[pos + 1].i);
            pos = code_[pos + 2].i;
          } else {
            execute(ins.i);
            ++pos;
          }
          break;
      }
    }
  }

private:
  // Only the field matching tag is meaningful.
  struct Entry {
    Tag tag;
    double r;
    int32_t i;
    bool b;
  };

  bool topIs(int32_t depth, Tag tag) const { return size_ > depth && stack_[size_ - 1 - depth].tag == tag; }
  bool topIsNumber(int32_t depth) const { return topIs(depth, Tag::Int) || topIs(depth, Tag::Real); }
  bool topTwoInts() const { return topIs(0, Tag::Int) && topIs(1, Tag::Int); }

  void execute(int32_t op);

  const std::vector<Instruction>& code_;
  Entry stack_[kStackSize];
  int32_t size_ = 0;
};

void CalculatorProgram::Machine::execute(int32_t op) {
  switch (op) {
    case kAbs:
      if (topIs(0, Tag::Int)) {
        int32_t i = popInt();
        // The value is widened before negating; abs of -2147483648 wraps back to -2147483648.
        pushInt(i < 0 ? wrap(-static_cast<int64_t>(i)) : i);
      } else {
        pushReal(std::fabs(popNumber()));
      }
      break;
    case kNeg:
      if (topIs(0, Tag::Int)) pushInt(wrap(-static_cast<int64_t>(popInt())));
      else pushReal(-popNumber());
      break;
    case kAdd:
    case kSub:
    case kMul:
      if (topTwoInts()) {
        int64_t b = popInt(), a = popInt();
        // Example: 2147483647 1 add gives -2147483648; with any real operand the real path is
        // taken and the result is real.
        pushInt(wrap(op == kAdd ? a + b : op == kSub ? a - b : a * b));
      } else {
        double b = popNumber(), a = popNumber();
        pushReal(op == kAdd ? a + b : op == kSub ? a - b : a * b);
      }
      break;
    case kDiv: {
      double b = popNumber(), a = popNumber();
      // Always a real; a zero divisor gives 0.
      pushReal(b == 0 ? 0 : a / b);
      break;
    }
    case kIdiv:
    case kMod: {
      int32_t b = popInt(), a = popInt();
      if (b == 0) {
        pushInt(0);
      } else if (b == -1) {  // INT32_MIN / -1 would trap
        pushInt(op == kIdiv ? wrap(-static_cast<int64_t>(a)) : 0);
      } else {
        // Uses C++ truncating division: -7 2 idiv gives -3 and -7 2 mod gives -1.
        pushInt(op == kIdiv ? a / b : a % b);
      }
      break;
    }
    case kAnd:
    case kOr:
    case kXor:
      // Two integers combine bitwise; otherwise both operands are popped as booleans, with numbers
      // counting as false.
      if (topTwoInts()) {
        int32_t b = popInt(), a = popInt();
        pushInt(op == kAnd ? (a & b) : op == kOr ? (a | b) : (a ^ b));
      } else {
        bool b = popBool(), a = popBool();
        pushBool(op == kAnd ? (a && b) : op == kOr ? (a || b) : (a != b));
      }
      break;
    case kNot:
      if (topIs(0, Tag::Int)) pushInt(~popInt());
      else pushBool(!popBool());
      break;
    case kBitshift: {
      int32_t shift = popInt();
      uint32_t v = static_cast<uint32_t>(popInt());
      // The value is shifted as unsigned, so right shifts fill with zeros: -8 -1 bitshift gives
      // 2147483644. A shift of 32 or more either way gives 0.
      if (shift >= 32 || shift <= -32) v = 0;
      else if (shift > 0) v <<= shift;
      else if (shift < 0) v >>= -shift;
      pushInt(static_cast<int32_t>(v));
      break;
    }
    case kAtan: {
      double den = popNumber(), num = popNumber();
      double a = std::atan2(num, den) * kDegreesPerRadian;
      // The result is in degrees in [0, 360): 0 -1 atan gives 180 and -1 0 atan gives 270.
      if (a < 0) a += 360;
      // A tiny negative angle plus 360 can round to exactly 360, which this folds back to 0.
      if (a >= 360) a -= 360;
      pushReal(a);
      break;
    }
    case kSin:
      // sin and cos take their operand in degrees.
      pushReal(std::sin(popNumber() / kDegreesPerRadian));
      break;
    case kCos:
      pushReal(std::cos(popNumber() / kDegreesPerRadian));
      break;
    case kExp: {
      double e = popNumber(), b = popNumber();
      pushReal(std::pow(b, e));
      break;
    }
    case kLn:
      pushReal(std::log(popNumber()));
      break;
    case kLog:
      pushReal(std::log10(popNumber()));
      break;
    case kSqrt:
      pushReal(std::sqrt(popNumber()));
      break;
    case kCeiling:
    case kFloor:
    case kRound:
    case kTruncate:
      // An integer is left on the stack as it is; a real is rounded and stays real. round goes
      // half away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!topIs(0, Tag::Int)) {
        double x = popNumber();
        if (op == kCeiling) x = std::ceil(x);
        else if (op == kFloor) x = std::floor(x);
        else if (op == kTruncate) x = std::trunc(x);
        else x = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
        pushReal(x);
      }
      break;
    case kCvi:
      // An integer stays as it is. A real is truncated toward zero (3.7 gives 3, -3.7 gives -3)
      // before saturatingTruncate makes it an int.
      if (!topIs(0, Tag::Int)) pushInt(saturatingTruncate(std::trunc(popNumber())));
      break;
    case kCvr:
      pushReal(popNumber());
      break;
    case kEq:
    case kNe: {
      bool equal;
      // Two integers compare exactly and numbers of mixed kind compare as doubles. Anything else
      // compares as booleans, where a number pops as false.
      if (topTwoInts()) {
        int32_t b = popInt(), a = popInt();
        equal = a == b;
      } else if (topIsNumber(0) && topIsNumber(1)) {
        double b = popNumber(), a = popNumber();
        equal = a == b;
      } else {
        bool b = popBool(), a = popBool();
        equal = a == b;
      }
      pushBool(op == kEq ? equal : !equal);
      break;
    }
    case kGe:
    case kGt:
    case kLe:
    case kLt: {
      int cmp;
      if (topTwoInts()) {
        int32_t b = popInt(), a = popInt();
        cmp = a < b ? -1 : a > b ? 1 : 0;
      } else {
        double b = popNumber(), a = popNumber();
        cmp = a < b ? -1 : a > b ? 1 : 0;
        if (!(a == a) || !(b == b)) cmp = 2;  // unordered: every comparison is false
      }
      bool r = op == kGe ? (cmp == 0 || cmp == 1)
             : op == kGt ? cmp == 1
             : op == kLe ? (cmp == 0 || cmp == -1)
                         : cmp == -1;
      pushBool(r);
      break;
    }
    case kTrue:
      pushBool(true);
      break;
    case kFalse:
      pushBool(false);
      break;
    case kDup:
      if (size_ > 0 && size_ < kStackSize) {
        stack_[size_] = stack_[size_ - 1];
        ++size_;
      }
      break;
    case kExch:
      if (size_ >= 2) std::swap(stack_[size_ - 1], stack_[size_ - 2]);
      break;
    case kPop:
      if (size_ > 0) --size_;
      break;
    case kCopy: {
      int32_t n = popInt();
      // n must be between 1 and the stack size and the copies must fit; otherwise only n is
      // consumed.
      if (n > 0 && n <= size_ && size_ + n <= kStackSize) {
        for (int32_t k = 0; k < n; ++k) stack_[size_ + k] = stack_[size_ - n + k];
        size_ += n;
      }
      break;
    }
    case kIndex: {
      int32_t n = popInt();
      // 0 index duplicates the top; an index outside the stack pushes 0.
      if (n >= 0 && n < size_) {
        Entry e = stack_[size_ - 1 - n];
        if (size_ < kStackSize) stack_[size_++] = e;
      } else {
        pushInt(0);
      }
      break;
    }
    case kRoll: {
      int32_t j = popInt();
      int32_t n = popInt();
      if (n > 0 && n <= size_) {
        // Example: with a b c on the stack, 3 1 roll gives c a b, and 3 -1 roll (shift 2) gives b
        // c a.
        int32_t shift = j % n;
        if (shift < 0) shift += n;
        Entry* first = stack_ + size_ - n;
        Entry* last = stack_ + size_;
        std::rotate(first, last - shift, last);
      }
      break;
    }
    default:
      break;
  }
}

void CalculatorProgram::run(const double* inputs, int32_t inputCount, double* outputs,
                            int32_t outputCount) const {
  // Outputs start at 0, which is all an empty program leaves.
  for (int32_t i = 0; i < outputCount; ++i) outputs[i] = 0;
  if (code_.empty()) return;
  Machine machine(code_);
  // Inputs are always pushed as reals, so integer-only operators see them as 0 unless cvi converts
  // them first.
  for (int32_t i = 0; i < inputCount; ++i) machine.pushReal(inputs[i]);
  machine.run(0);
  // Pops in reverse so the top of the stack becomes the last output; too few values leave the
  // first outputs at 0.
  for (int32_t i = outputCount - 1; i >= 0; --i) outputs[i] = machine.popNumber();
}
