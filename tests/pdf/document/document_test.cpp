// PdfDocument: opening files (header search, error codes, encrypted files
// with their passwords).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../xref/test_pdf_writer.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/xref/xref_table.h"

namespace {

std::string fixture(const std::string& name) {
  return std::string(TAVREL_TEST_DATA_DIR) + "/pdf/" + name;
}

// A document with n pages, each with its own MediaBox width 100 + i.
std::string pagesFile(int n, const std::string& header = "%PDF-1.7\n") {
  TestPdfWriter w(header);
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(3 + i) + " 0 R ";
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int i = 0; i < n; ++i) {
    w.object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + i) +
                        " 200] >>");
  }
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
  EXPECT_EQ(doc.page(0), nullptr);
  EXPECT_EQ(doc.page(4), nullptr);
  EXPECT_FALSE(doc.isEncrypted());
}

TEST(PdfDocumentTest, JunkBeforeTheHeader) {
  // Offsets in the file count from "%PDF-", not from the first byte.
  std::string junk(300, 'j');
  junk[100] = '\n';
  std::string bytes = junk + pagesFile(2);
  PdfDocument doc(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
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
  ASSERT_EQ(std::rename(file.path().c_str(), lowerPath.c_str()), 0);
  PdfDocument doc(ByteString((dir + "TAVREL-Lower-Case-Name.PDF").c_str()), nullptr, nullptr);
  EXPECT_TRUE(doc.isValid());
  std::rename(lowerPath.c_str(), file.path().c_str());
}

struct EncryptedCase {
  const char* file;
  const char* owner;
  const char* user;
  int error;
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
  EXPECT_EQ(doc.xrefTable()->slot(3)->kind, XrefSlotKind::Compressed);  // the page tree root
  EXPECT_EQ(doc.page(2)->rotation(), 90);
}

TEST(PdfDocumentTest, PlainFixtureMatchesEncryptedOnes) {
  PdfDocument doc(ByteString(fixture("plain.pdf").c_str()), nullptr, nullptr);
  ASSERT_TRUE(doc.isValid());
  EXPECT_EQ(doc.pageCount(), 2);
  EXPECT_FALSE(doc.isEncrypted());
}

}  // namespace
