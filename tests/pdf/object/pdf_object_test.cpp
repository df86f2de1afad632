/*
 * Checks PdfObject's value rules: the fixed kind numbering, names copied with their own text while
 * arrays are shared and reference-counted, streams freed with their last holder, and lookups past
 * an array's end or of a missing dictionary key giving null. It also covers references resolved
 * through an ObjectResolver and the printed form of each kind. CountingStream reports its own
 * destruction through a caller's counter, MapResolver serves references from a map, and printed
 * captures printTo output through a POSIX memory stream.
 */
#include "pdf/object/pdf_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "pdf/object/object_resolver.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"

namespace {

// A stream that only counts its destruction.
class CountingStream : public PdfStream {
public:
  // deleted must outlive the stream; every other override returns an empty value, so only
  // destruction matters.
  explicit CountingStream(int* deleted) : deleted_(deleted) {}
  ~CountingStream() override { ++*deleted_; }
  DecoderKind kind() const override { return DecoderKind::Other; }
  void restart() override {}
  int nextByte() override { return -1; }
  int peekByte() override { return -1; }
  int64_t position() override { return 0; }
  void seek(int64_t, bool) override {}
  ByteSource* source() override { return nullptr; }
  PdfStream* undecoded() override { return this; }
  PdfDict* dictionary() override { return nullptr; }

private:
  int* deleted_;
};

class MapResolver : public ObjectResolver {
public:
  // A reference not in the map fetches as null; fetches counts every call, found or not.
  PdfObject fetch(int32_t num, int32_t gen) override {
    ++fetches;
    auto it = objects.find({num, gen});
    return it == objects.end() ? PdfObject::makeNull() : it->second;
  }
  std::map<std::pair<int32_t, int32_t>, PdfObject> objects;
  int fetches = 0;
};

std::string printed(const PdfObject& obj) {
  char* buf = nullptr;
  size_t len = 0;
  // open_memstream grows buf as printTo writes; fclose flushes and fixes buf and len, and the
  // buffer is then the caller's to free.
  FILE* f = open_memstream(&buf, &len);
  obj.printTo(f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(PdfObjectTest, KindsFollowTheFixedOrder) {
  EXPECT_EQ(static_cast<int>(ObjectKind::Boolean), 0);
  EXPECT_EQ(static_cast<int>(ObjectKind::Stream), 8);
  EXPECT_EQ(static_cast<int>(ObjectKind::Command), 10);
  EXPECT_EQ(static_cast<int>(ObjectKind::None), 13);
  EXPECT_TRUE(PdfObject().isNone());
}

TEST(PdfObjectTest, CopiesOwnTextAndShareContainers) {
  PdfObject name = PdfObject::makeName("Font");
  PdfObject nameCopy = name;
  // Releasing the original leaves the copy's own text intact.
  name.release();
  EXPECT_TRUE(name.isNone());
  EXPECT_TRUE(nameCopy.isName("Font"));

  PdfObject str = PdfObject::makeString("a\0b", 3);
  // duplicate copies the string bytes, so appending to the copy leaves the original at 3 bytes,
  // embedded zero included.
  PdfObject strCopy = str.duplicate();
  strCopy.getString().append('c');
  EXPECT_EQ(str.getString().length(), 3);
  EXPECT_EQ(strCopy.getString().length(), 4);

  PdfObject array = PdfObject::makeArray(nullptr);
  // A plain copy of an array shares it: the append through the copy shows in the original and the
  // count rises to 2.
  PdfObject arrayCopy = array;
  arrayCopy.getArray()->append(PdfObject::makeInt(7));
  EXPECT_EQ(array.getArray()->size(), 1);  // one shared array
  EXPECT_EQ(array.getArray()->refCount(), 2);
  arrayCopy.release();
  EXPECT_EQ(array.getArray()->refCount(), 1);
}

TEST(PdfObjectTest, StreamIsDeletedWithItsLastObject) {
  int deleted = 0;
  PdfObject a = PdfObject::makeStream(std::make_unique<CountingStream>(&deleted));
  {
    // Copy, then move: b is empty after the move and a is released, so c is the last holder and
    // the stream must survive until the block ends.
    PdfObject b = a;
    PdfObject c = std::move(b);
    EXPECT_TRUE(b.isNone());
    a.release();
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(PdfObjectTest, ArrayIndexOutOfRangeIsNull) {
  PdfObject obj = PdfObject::makeArray(nullptr);
  PdfArray* a = obj.getArray();
  for (int i = 0; i < 20; ++i) a->append(PdfObject::makeInt(i));
  EXPECT_EQ(a->size(), 20);
  EXPECT_EQ(a->at(19).getInt(), 19);
  // Indexes 20 and -1 fall outside 0..19 and read as null, as does atRaw past the end.
  EXPECT_TRUE(a->at(20).isNull());
  EXPECT_TRUE(a->at(-1).isNull());
  EXPECT_TRUE(a->atRaw(100).isNull());
}

TEST(PdfObjectTest, DictKeepsDuplicatesAndFindsTheFirst) {
  PdfObject obj = PdfObject::makeDict(nullptr);
  PdfDict* d = obj.getDict();
  d->insert("A", PdfObject::makeInt(1));
  // A second insert under the same key adds an entry instead of replacing it: size 3, find gives
  // the first value, and valueAtRaw(1) still reaches the second.
  d->insert("A", PdfObject::makeInt(2));
  d->insert("Type", PdfObject::makeName("Page"));
  EXPECT_EQ(d->size(), 3);
  EXPECT_EQ(d->find("A").getInt(), 1);
  EXPECT_EQ(d->valueAtRaw(1).getInt(), 2);
  EXPECT_TRUE(d->find("a").isNull());  // exact comparison
  EXPECT_TRUE(d->find("Missing").isNull());
  // isDict with a name compares it with the /Type entry.
  EXPECT_TRUE(obj.isDict("Page"));
  EXPECT_FALSE(obj.isDict("Pages"));
  EXPECT_STREQ(d->keyAt(2), "Type");
}

TEST(PdfObjectTest, ContainersResolveReferencesThroughTheirResolver) {
  MapResolver resolver;
  resolver.objects[{5, 0}] = PdfObject::makeReal(2.5);
  PdfObject dictObj = PdfObject::makeDict(&resolver);
  PdfDict* d = dictObj.getDict();
  d->insert("W", PdfObject::makeRef(5, 0));
  d->insert("Gone", PdfObject::makeRef(6, 0));

  // findRaw returns the reference itself; find goes through the dictionary's resolver, and a
  // reference the resolver lacks comes back null.
  EXPECT_TRUE(d->findRaw("W").isRef());
  EXPECT_EQ(d->find("W").getReal(), 2.5);
  EXPECT_TRUE(d->find("Gone").isNull());
  double w = 0;
  EXPECT_TRUE(d->findNum("W", &w));
  EXPECT_EQ(w, 2.5);
  int32_t i = 42;
  // findInt rejects the real 2.5 and leaves its output at 42, while findNum above accepted it.
  EXPECT_FALSE(d->findInt("W", &i));
  EXPECT_EQ(i, 42);

  // Without a resolver a reference stays a reference.
  PdfObject ref = PdfObject::makeRef(5, 0);
  EXPECT_TRUE(ref.resolve(nullptr).isRef());
  EXPECT_EQ(ref.resolve(&resolver).getReal(), 2.5);
}

TEST(PdfObjectTest, PrintsEveryKind) {
  PdfObject arr = PdfObject::makeArray(nullptr);
  arr.getArray()->append(PdfObject::makeInt(-3));
  arr.getArray()->append(PdfObject::makeRef(4, 1));
  arr.getArray()->append(PdfObject::makeReal(0.5));
  PdfObject dict = PdfObject::makeDict(nullptr);
  dict.getDict()->insert("K", PdfObject::makeName("V"));
  dict.getDict()->insert("S", PdfObject::makeString("x)y", 3));
  int deleted = 0;

  struct Case {
    PdfObject obj;
    const char* text;
  } cases[] = {
      {PdfObject::makeBool(true), "true"},
      {PdfObject::makeBool(false), "false"},
      {PdfObject::makeInt(12), "12"},
      {PdfObject::makeReal(1.25), "1.25"},
      {PdfObject::makeNull(), "null"},
      {arr, "[-3 4 1 R 0.5]"},
      {dict, "<< /K /V /S (x)y) >>"},
      {PdfObject::makeStream(std::make_unique<CountingStream>(&deleted)), "<stream>"},
      {PdfObject::makeCommand("BT"), "BT"},
      {PdfObject::makeError(), "<error>"},
      {PdfObject::makeEndOfFile(), "<EOF>"},
      {PdfObject(), "<none>"},
  };
  // A string holding ) prints without escaping, so (x)y) is the expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printed(c.obj), c.text);
  }
}

TEST(PdfObjectTest, ShortAndLongTextSurviveCopiesAndMoves) {
  // Texts below 8 bytes are stored inside the object, longer ones on the heap.
  for (int len = 0; len <= 12; ++len) {
    SCOPED_TRACE(len);
    const std::string text(static_cast<size_t>(len), 'k');
    PdfObject name = PdfObject::makeName(text.c_str());
    PdfObject cmd = PdfObject::makeCommand(text.c_str());
    PdfObject copy = name;
    PdfObject moved = std::move(copy);
    EXPECT_TRUE(copy.isNone());
    PdfObject assigned = PdfObject::makeString("s", 1);
    assigned = moved;
    // Swapping a name with a command exchanges both kinds and texts.
    name.swap(cmd);
    EXPECT_TRUE(cmd.isName(text.c_str()));
    EXPECT_TRUE(name.isCommand(text.c_str()));
    EXPECT_EQ(std::string(moved.getName()), text);
    EXPECT_EQ(std::string(assigned.getName()), text);
    // Assigning an integer over an object holding text replaces it fully.
    assigned = PdfObject::makeInt(1);
    EXPECT_TRUE(assigned.isInt());
    EXPECT_EQ(printed(moved), "/" + text);
  }
}

TEST(PdfObjectTest, NameStopsAtAnEmbeddedZeroByte) {
  // makeName takes a C string, so the text ends at the zero byte.
  EXPECT_TRUE(PdfObject::makeName("A\0B").isName("A"));
}

}  // namespace
