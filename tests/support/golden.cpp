/*
 * Reads the checked-in golden files from the test data folder and turns two of them into the
 * library's key types. Every name is resolved under folder(), and text returns the same bytes as
 * bytes.
 */
#include "support/golden.h"

#include <optional>
#include <stdexcept>

#include "pubkey/key_files.h"

namespace mites::test::golden {

std::string folder() { return MITES_TEST_DATA "/golden"; }

std::string path(std::string_view name) { return folder() + "/" + std::string(name); }

Bytes bytes(std::string_view name) { return read_file(path(name)); }

std::string text(std::string_view name) {
  const Bytes content = bytes(name);
  return std::string(content.begin(), content.end());
}

keyset key_set() {
  Result<keyset> key = load_private_key(path(private_key));
  // A failed load becomes an exception naming the key file and the described error, so the calling
  // test stops at once.
  if (!key) throw std::runtime_error(std::string(private_key) + ": " + describe(key));
  return *key;
}

void name_key(longnumber& key) {
  const Bytes content = bytes(cipher_key);
  // The key is taken as the file's raw bytes, byte 0 least significant.
  key.frombytes(content.data(), static_cast<std::int32_t>(content.size()));
  key.countlen(true);
}

}  // namespace mites::test::golden
