#include "cipher/removal.h"

#include <sys/stat.h>

#include <cerrno>

#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/news.h"
#include "common/suffixes.h"
#include "common/translate.h"

namespace mites {

namespace {

// A key with no significant bytes cannot be stretched: nothing is touched.
bool key_has_bytes(longnumber& key) {
  key.countlen(true);
  if (key.len > 0) return true;
  shownews(tr("The key is zero: it has no bytes to encipher with. Nothing was changed."));
  return false;
}

// Proves that plain_path and cipher_path hold the same file, reading both
// back from the disk, and drops output (the file just written) when they do
// not: the source is kept either way.
Outcome prove_output(const std::string& plain_path, const std::string& cipher_path, const std::string& output,
                     const byte* key, std::int32_t klen) {
  return drop_unproven_output(check_deciphers_to(cipher_path, plain_path, key, klen, file_cipher_settings),
                              output);
}

}  // namespace

bool is_symbolic_link(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

Outcome remove_source(const std::string& path) {
  if (!remove_file(path)) return Outcome::failed(Failure::cannot_remove_source, errno);
  sync_parent_folder(path);
  return Outcome::done();
}

Outcome drop_unproven_output(const Outcome& proof, const std::string& output) {
  if (proof.failure == Failure::readback_mismatch && remove_file(output)) sync_parent_folder(output);
  return proof;
}

Outcome encipher_and_remove(const std::string& path, const byte* key, std::int32_t klen, const OutputRules& job) {
  if (is_symbolic_link(path)) return Outcome::failed(Failure::symbolic_link);
  // encipher_file syncs the enciphered file to disk before it takes the
  // target's name, so a crash after the removal below cannot lose both files.
  Outcome enciphered = encipher_file(path, key, klen, file_cipher_settings, job);
  if (!enciphered.ok()) return enciphered;
  const std::string output = job.output.empty() ? encfile_output(path) : job.output;
  if (Outcome proof = prove_output(path, output, output, key, klen); !proof.ok()) return proof;
  return remove_source(path);
}

Outcome decipher_and_remove(const std::string& cipher_path, const byte* key, std::int32_t klen,
                            const OutputRules& job) {
  if (is_symbolic_link(cipher_path)) return Outcome::failed(Failure::symbolic_link);
  Outcome deciphered = decipher_file(cipher_path, key, klen, file_cipher_settings, job);
  if (!deciphered.ok()) return deciphered;
  const std::string output = job.output.empty() ? decfile_output(cipher_path) : job.output;
  if (Outcome proof = prove_output(output, cipher_path, output, key, klen); !proof.ok()) return proof;
  return remove_source(cipher_path);
}

bool encfiledel(const std::string& path, longnumber& key) {
  if (!key_has_bytes(key)) return false;
  Outcome outcome = encipher_and_remove(path, key.buf, static_cast<std::int32_t>(key.len), OutputRules{});
  if (outcome.failure == Failure::cannot_remove_source) {
    shownews(tr("Alert! \n original possibly not deleted!\n must clean manually!"));
  } else if (!outcome.ok()) {
    showmessage(tr("ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive file-fragments mandatory!!"),
                tr("RED ALERT:"));
  }
  return outcome.ok();
}

bool decfiledel(std::string& path, longnumber& key) {
  path += tr(enciphered_suffix);
  if (!key_has_bytes(key)) return false;
  Outcome outcome = decipher_and_remove(path, key.buf, static_cast<std::int32_t>(key.len), OutputRules{});
  if (outcome.failure == Failure::cannot_remove_source) {
    shownews(tr("Alert! \n old cipher possibly not deleted!\n clean manually!"));
  } else if (!outcome.ok()) {
    showmessage(tr("error deciphering, \n cannot proceed! \n cipherfile corrupted?"), tr("Grave Problem:"));
  }
  return outcome.ok();
}

}  // namespace mites
