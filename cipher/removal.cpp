#include "cipher/removal.h"

#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/news.h"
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

// Removes a source whose target is already complete, and makes the removal durable.
bool remove_source(const std::string& path) {
  if (!remove_file(path)) return false;
  sync_parent_folder(path);
  return true;
}

}  // namespace

bool encfiledel(const std::string& path, longnumber& key) {
  if (!key_has_bytes(key)) return false;
  // encfile syncs the enciphered file to disk before it takes the target's
  // name, so a crash after the removal below cannot lose both files.
  if (!encfile(path, key.buf, static_cast<std::int32_t>(key.len), rounds, mixcount, half, chained)) {
    showmessage(tr("ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive file-fragments mandatory!!"),
                tr("RED ALERT:"));
    return false;
  }
  if (!remove_source(path)) {
    shownews(tr("Alert! \n original possibly not deleted!\n must clean manually!"));
    return false;
  }
  return true;
}

bool decfiledel(std::string& path, longnumber& key) {
  path += tr("_c3");
  if (!key_has_bytes(key)) return false;
  if (!decfile(path, key.buf, static_cast<std::int32_t>(key.len), rounds, mixcount, half, chained)) {
    showmessage(tr("error deciphering, \n cannot proceed! \n cipherfile corrupted?"), tr("Grave Problem:"));
    return false;
  }
  if (!remove_source(path)) {
    shownews(tr("Alert! \n old cipher possibly not deleted!\n clean manually!"));
    return false;
  }
  return true;
}

}  // namespace mites
