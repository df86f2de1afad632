/*
 * Picks the security handler for an Encrypt dictionary and runs one unlock attempt. The caller's
 * passwords are copied into a PasswordRecord and given to the subclass's tryPasswords, and a
 * prompted record is tried only if that fails. Each record zeroes its password bytes when it is
 * destroyed.
 */
#include "pdf/xref/encryption_handler.h"

#include "pdf/object/pdf_dict.h"
#include "pdf/xref/secret_wipe.h"
#include "pdf/xref/standard_security_handler.h"

namespace {

void wipe(std::optional<ByteString>& s) {
  if (s) wipeSecret(s->chars(), size_t(s->length()));
}

}  // namespace

PasswordRecord::~PasswordRecord() {
  wipe(owner);
  wipe(user);
}

std::unique_ptr<EncryptionHandler> EncryptionHandler::forEncryptDict(const PdfDict& encryptDict,
                                                                     const PdfDict* trailer) {
  // Any filter other than the name Standard yields null.
  if (!encryptDict.find("Filter").isName("Standard")) return nullptr;
  return std::make_unique<StandardSecurityHandler>(encryptDict, trailer);
}

std::unique_ptr<PasswordRecord> EncryptionHandler::bundlePasswords(const ByteString* ownerPassword,
                                                                   const ByteString* userPassword) {
  if (!ownerPassword && !userPassword) return nullptr;
  auto record = std::make_unique<PasswordRecord>();
  if (ownerPassword) record->owner.emplace(*ownerPassword);
  if (userPassword) record->user.emplace(*userPassword);
  return record;
}

bool EncryptionHandler::unlockWithPasswords(const ByteString* ownerPassword,
                                            const ByteString* userPassword) {
  std::unique_ptr<PasswordRecord> record = bundlePasswords(ownerPassword, userPassword);
  // When both passwords are null the record is null, which tryPasswords takes as the empty user
  // password.
  if (tryPasswords(record.get())) return true;
  // The prompt has nothing to offer here; kept so that a handler with an
  // interactive source could plug in.
  std::unique_ptr<PasswordRecord> prompted = promptPasswords();
  return prompted && tryPasswords(prompted.get());
}
