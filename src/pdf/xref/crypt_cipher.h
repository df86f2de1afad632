// The ciphers of the standard security handler's crypt filters.
#pragma once

enum class CryptCipher : int {
  Rc4 = 0,     // "V2" and the version 1/2 handlers
  Aes128 = 1,  // "AESV2": AES-128-CBC, IV first, PKCS#5 padding
  Aes256 = 2,  // "AESV3": AES-256-CBC, the file key used as it is
  None = 3,    // "Identity": the data is not encrypted
};
