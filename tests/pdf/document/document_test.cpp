// PdfDocument: opening files (header search, error codes, encrypted files
// with their passwords).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "../xref/test_pdf_writer.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "filters/memory_source.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/encryption_handler.h"
#include "pdf/xref/md5.h"
#include "pdf/xref/rc4.h"
#include "pdf/xref/xref_table.h"

namespace {

// Joins the compile-time string TAVREL_TEST_DATA_DIR with "/pdf/" and the name, so fixtures are
// looked up in the data directory's pdf subfolder.
std::string fixture(const std::string& name) {
  return std::string(TAVREL_TEST_DATA_DIR) + "/pdf/" + name;
}

// A document with n pages, each with its own MediaBox width 100 + i.
std::string pagesFile(int n, const std::string& header = "%PDF-1.7\n") {
  // The header parameter lets a test vary the first line; it defaults to a plain version 1.7
  // header.
  TestPdfWriter w(header);
  std::string kids;
  // Pages take object numbers from 3 up, after the catalog (1) and page tree (2); for n = 2 this
  // gives "3 0 R 4 0 R ".
  for (int i = 0; i < n; ++i) kids += std::to_string(3 + i) + " 0 R ";
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int i = 0; i < n; ++i) {
    // Page i gets width 100 + i, so each page is told apart by its MediaBox; the third page (i =
    // 2) has x2 = 102.
    w.object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + i) +
                        " 200] >>");
  }
  // Size counts objects 0 through 2 + n, so it is 3 + n; for three pages that is 6.
  size_t x = w.classicXrefAll("<< /Size " + std::to_string(3 + n) + " /Root 1 0 R >>");
  w.startxref(x);
  return w.bytes();
}

TEST(PdfDocumentTest, OpensAFileAndItsPages) {
  TempPdfFile file(pagesFile(3));
  PdfDocument doc(ByteString(file.path().c_str()), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  EXPECT_EQ(doc.openError(), PdfDocument::kErrorNone);
  EXPECT_DOUBLE_EQ(doc.pdfVersion(), 1.7);
  ASSERT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(doc.page(3)->pageMediaBox().x2, 102);
  EXPECT_EQ(doc.page(3)->number(), 3);
  // Page numbers start at 1: both 0 and one past the count give no page.
  EXPECT_EQ(doc.page(0), nullptr);
  EXPECT_EQ(doc.page(4), nullptr);
  EXPECT_FALSE(doc.isEncrypted());
}

TEST(PdfDocumentTest, JunkBeforeTheHeader) {
  // Offsets in the file count from "%PDF-", not from the first byte.
  std::string junk(300, 'j');
  // The newline splits the junk into lines, so the header is not simply the first bytes after a
  // single line break.
  junk[100] = '\n';
  std::string bytes = junk + pagesFile(2);
  PdfDocument doc(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  // wasRebuilt() staying false shows that the offsets, which count from "%PDF-", were read
  // correctly once shifted by the 300 junk bytes.
  EXPECT_EQ(doc.headerOffset(), 300);
  EXPECT_FALSE(doc.xrefTable()->wasRebuilt());
  EXPECT_EQ(doc.pageCount(), 2);
}

TEST(PdfDocumentTest, HeaderWindow) {
  struct Case {
    size_t junk;
    int64_t headerOffset;
  } cases[] = {{0, 0}, {1018, 1018}, {1019, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.junk);
    std::string bytes = std::string(c.junk, ' ') + pagesFile(1);
    PdfDocument doc(bytes.data(), bytes.size(), nullptr, nullptr);
    EXPECT_EQ(doc.headerOffset(), c.headerOffset);
    // Without a header the offsets are off by the junk: the table is rebuilt.
    ASSERT_TRUE(doc.isValid());
    // A rebuild is expected only when there is junk and no header was found; with 1019 blanks
    // every offset is 1019 bytes off, while with 0 or 1018 blanks the table reads as written.
    EXPECT_EQ(doc.xrefTable()->wasRebuilt(), c.junk > 0 && c.headerOffset == 0);
    EXPECT_EQ(doc.pageCount(), 1);
  }
}

TEST(PdfDocumentTest, OpenErrors) {
  PdfDocument missing(ByteString("/nonexistent/file.pdf"), nullptr, nullptr);
  EXPECT_FALSE(missing.isValid());
  EXPECT_EQ(missing.openError(), PdfDocument::kErrorOpenFile);

  std::string garbage = "%PDF-1.4\nnothing to see\n";
  PdfDocument damaged(garbage.data(), garbage.size(), nullptr, nullptr);
  EXPECT_EQ(damaged.openError(), PdfDocument::kErrorDamaged);

  TestPdfWriter w;
  // The catalog points its Pages at object 5, which the file does not define (Size 2), so opening
  // fails with the bad-catalog code and no pages.
  w.object(1, "<< /Type /Catalog /Pages 5 0 R >>");
  w.startxref(w.classicXrefAll("<< /Size 2 /Root 1 0 R >>"));
  PdfDocument noPages(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
  EXPECT_EQ(noPages.openError(), PdfDocument::kErrorBadCatalog);
  EXPECT_EQ(noPages.pageCount(), 0);

  // A device without end reads as an empty file, not forever.
  PdfDocument endless(ByteString("/dev/zero"), nullptr, nullptr);
  EXPECT_EQ(endless.openError(), PdfDocument::kErrorDamaged);
}

TEST(PdfDocumentTest, FileNameCaseFallback) {
  TempPdfFile file(pagesFile(1));
  // mkstemp names end in mixed-case letters; the all-lower-case spelling of
  // the name does not exist unless the name has no capitals.
  std::string upperName = file.path();
  std::string dir = upperName.substr(0, upperName.rfind('/') + 1);
  std::string lowerPath = dir + "tavrel-lower-case-name.pdf";
  // The file now exists only under a lower-case name, so the open below succeeds only by falling
  // back from the mixed-case spelling it is given.
  ASSERT_EQ(std::rename(file.path().c_str(), lowerPath.c_str()), 0);
  PdfDocument doc(ByteString((dir + "TAVREL-Lower-Case-Name.PDF").c_str()), nullptr, nullptr);
  EXPECT_TRUE(doc.isValid());
  // Puts the file back under file.path() whatever the open did.
  std::rename(lowerPath.c_str(), file.path().c_str());
}

struct EncryptedCase {
  const char* file;
  const char* owner;
  const char* user;
  // Compared with openError(); a rejected password gives 4, a successful open 0.
  int error;
  // The expected value of xrefTable()->ownerMatched(), true only when the owner password unlocked
  // the file.
  bool ownerMatched;
};

TEST(PdfDocumentTest, EncryptedFiles) {
  const EncryptedCase cases[] = {
      {"rc4-40.pdf", nullptr, "user", 0, false},
      {"rc4-40.pdf", "owner", nullptr, 0, true},
      {"rc4-40.pdf", nullptr, nullptr, 4, false},
      {"rc4-40.pdf", "wrong", "wrong", 4, false},
      {"rc4-40-empty.pdf", nullptr, nullptr, 0, false},
      {"rc4-40-empty.pdf", "owner", nullptr, 0, true},
      {"rc4-128.pdf", nullptr, "user", 0, false},
      {"rc4-128.pdf", "owner", nullptr, 0, true},
      {"rc4-128.pdf", nullptr, "wrong", 4, false},
      {"rc4-128-v4.pdf", nullptr, "user", 0, false},
      {"rc4-128-v4.pdf", "owner", nullptr, 0, true},
      {"rc4-128-v4.pdf", nullptr, nullptr, 4, false},
      {"aesv2.pdf", nullptr, "user", 0, false},
      {"aesv2.pdf", "owner", "", 0, true},
      {"aesv2.pdf", nullptr, "", 4, false},
      {"aesv2-cleartext-meta.pdf", nullptr, nullptr, 0, false},
      {"aes256.pdf", nullptr, "user", 0, false},
      {"aes256.pdf", "owner", nullptr, 0, true},
      {"aes256.pdf", "user", nullptr, 4, false},
      {"aes256-r5.pdf", nullptr, "user", 0, false},
      {"aes256-r5.pdf", "owner", nullptr, 0, true},
      {"aes256-r5.pdf", nullptr, "wrong", 4, false},
  };
  const std::string plainContent = "0 0 1 rg 10 10 100 100 re f\n";
  for (const EncryptedCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " owner=" + (c.owner ? c.owner : "-") +
                 " user=" + (c.user ? c.user : "-"));
    // A pointer is passed only when the case names a password, so nullptr means no password at
    // all, while "" (as in the aesv2 rows) is an explicit empty one.
    ByteString owner(c.owner ? c.owner : ""), user(c.user ? c.user : "");
    PdfDocument doc(ByteString(fixture("encrypted/" + std::string(c.file)).c_str()),
                    c.owner ? &owner : nullptr, c.user ? &user : nullptr);
    EXPECT_EQ(doc.openError(), c.error);
    if (c.error != 0) {
      EXPECT_FALSE(doc.isValid());
      continue;
    }
    ASSERT_TRUE(doc.isValid());
    EXPECT_TRUE(doc.isEncrypted());
    EXPECT_EQ(doc.xrefTable()->ownerMatched(), c.ownerMatched);
    ASSERT_EQ(doc.pageCount(), 2);
    // Every fixture that opens is expected to have the same two pages, the second rotated by 90
    // and 300 wide.
    EXPECT_EQ(doc.page(2)->rotation(), 90);
    EXPECT_EQ(doc.page(2)->pageMediaBox().x2, 300);

    // Strings and streams come out decrypted.
    PdfObject info = doc.xrefTable()->trailerDict()->find("Info");
    ASSERT_TRUE(info.isDict());
    PdfObject title = info.getDict()->find("Title");
    ASSERT_TRUE(title.isString());
    EXPECT_EQ(std::string(title.getString().view()), "Secret title");
    PdfObject contents = doc.page(1)->contents().resolve(doc.xrefTable());
    ASSERT_TRUE(contents.isStream());
    PdfStream* s = contents.getStream();
    // restart() before reading and finish() after; nextByte() returns a negative value at the end
    // of the data.
    s->restart();
    std::string text;
    for (int ch; (ch = s->nextByte()) >= 0;) text += char(ch);
    s->finish();
    EXPECT_EQ(text, plainContent);
  }
}

TEST(PdfDocumentTest, ObjectStreamsOfAnEncryptedFileAreDecryptedOnce) {
  // qpdf --object-streams=generate: the catalog and pages live in an
  // encrypted object stream; a cross-reference stream is not encrypted.
  ByteString user("user");
  PdfDocument doc(ByteString(fixture("encrypted/aesv2-objstm.pdf").c_str()), nullptr, &user);
  ASSERT_TRUE(doc.isValid());
  EXPECT_EQ(doc.pageCount(), 2);
  // Object 3 is expected to come from an object stream, so its decryption goes through the object
  // stream's own decrypted bytes.
  EXPECT_EQ(doc.xrefTable()->slot(3)->kind, XrefSlotKind::Compressed);  // the page tree root
  EXPECT_EQ(doc.page(2)->rotation(), 90);
}

TEST(PdfDocumentTest, PlainFixtureMatchesEncryptedOnes) {
  PdfDocument doc(ByteString(fixture("plain.pdf").c_str()), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  EXPECT_EQ(doc.pageCount(), 2);
  EXPECT_FALSE(doc.isEncrypted());
}

// Reads the whole file in 4096-byte chunks; a file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

PdfObject parseObject(const std::string& text) {
  // Parses a single object from an in-memory copy of text, with no cross-reference table given to
  // the parser.
  PdfParser parser(nullptr,
                   std::make_unique<PdfLexer>(MemorySource::copyOf(text.data(), int64_t(text.size()))),
                   false);
  return parser.readObject();
}

std::string streamBytes(const PdfObject& obj) {
  // A placeholder string instead of a null dereference, so a wrong object shows up as a failed
  // comparison in the test output.
  if (!obj.isStream()) return "<not a stream>";
  PdfStream* s = obj.getStream();
  s->restart();
  std::string text;
  for (int ch; (ch = s->nextByte()) >= 0;) text += char(ch);
  s->finish();
  return text;
}

TEST(PdfDocumentTest, ShortUserKeyIsPadded) {
  // aesv2.pdf with "U" cut to its 16 significant bytes (blanks keep every
  // offset): revision 4 compares only those.
  std::string bytes = readFile(fixture("encrypted/aesv2.pdf"));
  const std::string u = "/U <bb5a1876ea714b9f85467bc7af435b7a0122456a91bae5134273a6db134c87c4>";
  size_t at = bytes.find(u);
  ASSERT_NE(at, std::string::npos);
  // The first 32 hex digits are kept and 32 blanks replace the rest, so the replacement is exactly
  // as long as the 64 digits it replaces and no offset moves.
  bytes.replace(at, u.size(), "/U <bb5a1876ea714b9f85467bc7af435b7a" + std::string(32, ' ') + ">");
  ByteString user("user"), wrong("wrong");
  PdfDocument doc(bytes.data(), bytes.size(), nullptr, &user);
  ASSERT_TRUE(doc.isValid());
  EXPECT_EQ(doc.pageCount(), 2);
  EXPECT_EQ(streamBytes(doc.page(1)->contents().resolve(doc.xrefTable())), "0 0 1 rg 10 10 100 100 re f\n");
  PdfDocument refused(bytes.data(), bytes.size(), nullptr, &wrong);
  // The shortened entry must still reject a wrong password with the same error code as an intact
  // file.
  EXPECT_EQ(refused.openError(), 4);
}

TEST(PdfDocumentTest, StreamsAndStringsWithTheirOwnCryptFilters) {
  // Version 4 with an empty user password; streams and strings name
  // different crypt filters. The file key comes from the handler; the test
  // encrypts with RC4 ("V2") and leaves "Identity" data as it is.
  const std::string keys =
      "/Filter /Standard /V 4 /R 4 /Length 128 /P -4 /EncryptMetadata false "
      "/O <566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5> "
      "/U <99b8a23c87d7c06985c168cecac807ef0122456a91bae5134273a6db134c87c4> "
      "/CF << /StdCF << /CFM /V2 /Length 16 >> >> ";
  const std::string id = "[<0123456789abcdef0123456789abcdef> <00>]";
  const std::string content = "0 0 1 rg 10 10 100 100 re f\n";
  struct Case {
    const char* filters;
    bool streamsEncrypted, stringsEncrypted;
  } cases[] = {
      {"/StmF /StdCF /StrF /Identity", true, false},
      {"/StmF /Identity /StrF /StdCF", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filters);
    // The file key, from the Encrypt dictionary alone.
    std::string encrypt = "<< " + keys + c.filters + " >>";
    // The handler needs the trailer's ID as well as the Encrypt dictionary, so both are parsed
    // from the same text the file uses.
    PdfObject encryptDict = parseObject(encrypt), trailer = parseObject("<< /ID " + id + " >>");
    std::unique_ptr<EncryptionHandler> handler =
        EncryptionHandler::forEncryptDict(*encryptDict.getDict(), trailer.getDict());
    ASSERT_TRUE(handler);
    // No password is given; unlocking succeeds because the user password is empty.
    ASSERT_TRUE(handler->unlockWithPasswords(nullptr, nullptr));
    ASSERT_EQ(handler->keyLength(), 16);
    // Encrypts data as part of object num with RC4, as "V2" does.
    auto rc4 = [&](const std::string& data, int num) {
      uint8_t buf[32];
      std::memcpy(buf, handler->fileKey(), 16);
      // The per-object key input is the 16-byte file key, then the three low bytes of the object
      // number (low byte first), then a two-byte generation of 0: 21 bytes in all; for object 5
      // the tail is 05 00 00 00 00.
      buf[16] = uint8_t(num), buf[17] = uint8_t(num >> 8), buf[18] = uint8_t(num >> 16);
      buf[19] = buf[20] = 0;
      uint8_t objectKey[Md5::kDigestSize];
      Md5::hash(buf, 21, objectKey);
      Rc4 cipher;
      // Only 16 of the MD5 digest's bytes are used, matching the 16-byte file key length checked
      // above.
      cipher.setKey(objectKey, 16);
      std::string out = data;
      cipher.process(reinterpret_cast<uint8_t*>(out.data()), out.size());
      return out;
    };
    std::string title = "Secret title";
    // The numbers 5 and 6 must match the objects that hold the content stream and the Info
    // dictionary below, or the key used to decrypt would differ.
    std::string stream = c.streamsEncrypted ? rc4(content, 5) : content;
    std::string str = c.stringsEncrypted ? rc4(title, 6) : title;
    std::string hex;
    // Each byte becomes two hex digits, high nibble first (0x5a gives "5a"), so raw cipher bytes
    // can sit in a hex string.
    for (unsigned char ch : str) hex += "0123456789abcdef"[ch >> 4], hex += "0123456789abcdef"[ch & 15];
    TestPdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>")
        .object(3, encrypt)
        .object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>")
        .stream(5, stream)
        .object(6, "<< /Title <" + hex + "> >>");
    // The trailer repeats the same ID used to derive the key above and points Encrypt at object 3.
    w.startxref(w.classicXrefAll("<< /Size 7 /Root 1 0 R /Info 6 0 R /Encrypt 3 0 R /ID " + id + " >>"));
    PdfDocument doc(w.bytes().data(), w.bytes().size(), nullptr, nullptr);
    ASSERT_TRUE(doc.isValid());
    EXPECT_EQ(streamBytes(doc.page(1)->contents().resolve(doc.xrefTable())), content);
    PdfObject info = doc.xrefTable()->trailerDict()->find("Info");
    ASSERT_TRUE(info.isDict());
    PdfObject t = info.getDict()->find("Title");
    ASSERT_TRUE(t.isString());
    EXPECT_EQ(std::string(t.getString().view()), title);
  }
}

}  // namespace
