#include "pdf/xref/standard_security_handler.h"

#include <algorithm>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/xref/secret_wipe.h"

namespace {

// ISO 32000-1 allows 40- to 128-bit RC4 and AES-128 keys.
constexpr int kMinKeyLength = 5;
constexpr int kMaxRc4EraKeyLength = 16;

// The "O" and "U" of revisions 2 to 4.
constexpr int32_t kKeyStringLength = 32;

bool stringOfLength(const PdfObject& obj, int32_t length, bool atLeast) {
  if (!obj.isString()) return false;
  int32_t n = obj.getString().length();
  return atLeast ? n >= length : n == length;
}

// s padded with zero bytes to kKeyStringLength.
ByteString paddedKeyString(const ByteString& s) {
  ByteString out(s);
  while (out.length() < kKeyStringLength) out.append('\0');
  return out;
}

}  // namespace

StandardSecurityHandler::StandardSecurityHandler(const PdfDict& encryptDict,
                                                 const PdfDict* trailer) {
  PdfObject v = encryptDict.find("V");
  PdfObject r = encryptDict.find("R");
  PdfObject length = encryptDict.find("Length");
  PdfObject o = encryptDict.find("O");
  PdfObject u = encryptDict.find("U");
  PdfObject p = encryptDict.find("P");
  if (!v.isInt() || !r.isInt() || !p.isInt()) return;
  int version = v.getInt();
  int revision = r.getInt();

  if (version == 5 && (revision == 5 || revision == 6)) {
    // AES-256: O and U hold a 32-byte hash and two 8-byte salts; OE and UE
    // the file key encrypted under the owner and the user password.
    PdfObject oe = encryptDict.find("OE");
    PdfObject ue = encryptDict.find("UE");
    if (!stringOfLength(o, 48, true) || !stringOfLength(u, 48, true) ||
        !stringOfLength(oe, 32, true) || !stringOfLength(ue, 32, true) ||
        !readCryptFilter(encryptDict, 5)) {
      return;
    }
    params_.revision = revision;
    params_.keyLength = 32;
    params_.permissions = p.getInt();
    params_.ownerKey = ByteString(o.getString(), 0, 48);
    params_.userKey = ByteString(u.getString(), 0, 48);
    params_.ownerEncryptedKey = ByteString(oe.getString(), 0, 32);
    params_.userEncryptedKey = ByteString(ue.getString(), 0, 32);
    version_ = 5;
    ok_ = true;
    return;
  }

  if (!o.isString() || !u.isString() || o.getString().length() > kKeyStringLength ||
      u.getString().length() > kKeyStringLength) {
    return;
  }
  int keyLength = (revision != 2 && length.isInt()) ? length.getInt() / 8 : kMinKeyLength;
  params_.keyLength = keyLength;
  if (version == 4 && revision == 4) {
    if (readCryptFilter(encryptDict, 4)) {
      version = 2;
      revision = 3;
    }
    // "EncryptMetadata" counts even when the crypt filter was not recognised
    // (the handler then fails anyway).
    bool flag;
    if (encryptDict.findBool("EncryptMetadata", &flag)) params_.encryptMetadata = flag;
  }
  params_.permissions = p.getInt();
  params_.ownerKey = paddedKeyString(o.getString());
  params_.userKey = paddedKeyString(u.getString());
  if ((version == 1 || version == 2) && (revision == 2 || revision == 3)) {
    PdfObject id = trailer ? trailer->find("ID") : PdfObject::makeNull();
    if (id.isArray()) {
      PdfObject first = id.getArray()->at(0);
      if (first.isString()) params_.fileId = first.getString();
    }
    params_.revision = revision;
    version_ = version;
    ok_ = true;
  }
  // Key lengths outside 40..128 bits are brought into that range (a zero or
  // negative "Length" would otherwise give an empty key).
  params_.keyLength = std::clamp(params_.keyLength, kMinKeyLength, kMaxRc4EraKeyLength);
}

bool StandardSecurityHandler::readCryptFilter(const PdfDict& encryptDict, int cryptVersion) {
  CryptCipher stream, string;
  int32_t streamLength = -1, stringLength = -1;
  if (!readOneCryptFilter(encryptDict, "StmF", cryptVersion, &stream, &streamLength) ||
      !readOneCryptFilter(encryptDict, "StrF", cryptVersion, &string, &stringLength) ||
      (stream == CryptCipher::None && string == CryptCipher::None)) {
    return false;
  }
  cipher_ = stream;
  stringCipher_ = string;
  // The crypt filter's own "Length" is taken as a byte count, as it stands
  // (the stream filter's when both give one).
  const int32_t bytes = streamLength >= 0 ? streamLength : stringLength;
  if (cryptVersion != 5 && bytes >= 0) params_.keyLength = bytes;
  return true;
}

bool StandardSecurityHandler::readOneCryptFilter(const PdfDict& encryptDict, const char* entry,
                                                 int cryptVersion, CryptCipher* cipher,
                                                 int32_t* keyLength) {
  PdfObject name = encryptDict.find(entry);
  if (!name.isName()) return false;
  if (name.isName("Identity")) {
    *cipher = CryptCipher::None;
    return true;
  }
  PdfObject cf = encryptDict.find("CF");
  PdfObject filter = cf.isDict() ? cf.getDict()->find(name.getName()) : PdfObject::makeNull();
  if (!filter.isDict()) return false;
  PdfObject cfm = filter.getDict()->find("CFM");
  if (cryptVersion == 5) {
    *cipher = CryptCipher::Aes256;
    return cfm.isName("AESV3");
  }
  if (cfm.isName("V2")) {
    *cipher = CryptCipher::Rc4;
  } else if (cfm.isName("AESV2")) {
    *cipher = CryptCipher::Aes128;
  } else {
    return false;
  }
  int32_t bytes;
  if (filter.getDict()->findInt("Length", &bytes)) *keyLength = bytes;
  return true;
}

StandardSecurityHandler::~StandardSecurityHandler() { wipeSecret(fileKey_, sizeof fileKey_); }

bool StandardSecurityHandler::tryPasswords(const PasswordRecord* record) {
  if (!ok_) return false;
  ownerMatched_ = false;
  if (record && record->owner) {
    if (fileKeyFromOwnerPassword(params_, *record->owner, fileKey_)) {
      ownerMatched_ = true;
      return true;
    }
  }
  const ByteString* user = (record && record->user) ? &*record->user : nullptr;
  return fileKeyFromUserPassword(params_, user, fileKey_);
}
