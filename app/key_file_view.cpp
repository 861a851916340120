/*
 * Reads a key file with the weak-random warning held back, formats what it holds into lines, and
 * shows them in an information box or, when reading fails, a failure box. KeyReadingQuiet saves
 * the warning's pending state, clears it, and restores it when destroyed.
 */
#include "app/key_file_view.h"

#include <optional>

#include "app/toolkit_bridge.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "longnum/numtheory.h"
#include "pubkey/key_files.h"
#include "pubkey/protected_key.h"

namespace mites {

KeyReadingQuiet::KeyReadingQuiet() : warning_pending_(weak_random_warning_pending()) {
  set_weak_random_warning(false);
}

KeyReadingQuiet::~KeyReadingQuiet() { set_weak_random_warning(warning_pending_); }

bool is_key_file_name(const std::string& path) {
  return has_suffix(path, public_key_extension) || has_suffix(path, private_key_extension);
}

std::string key_file_lines(const std::string& path, std::string& error) {
  // Held in an optional so the summary outlives the scope that keeps the warning quiet.
  std::optional<Result<KeyFileSummary>> summary;
  {
    const KeyReadingQuiet quiet;
    summary.emplace(summarize_key_file(path));
  }
  if (!*summary) {
    error = describe(*summary);
    return {};
  }
  keyset& key = (*summary)->key;
  // The bit count is the top set bit's index plus one; a modulus whose highest set bit is 2047
  // gives 2048.
  const int bits = key.n.highbit() + 1;
  std::string lines = to_utf8(wxString::Format(translated("id: %s\nname: %s\nbits: %d\n"), from_utf8(key.id),
                                               from_utf8(key.name), bits));
  lines.append((*summary)->is_private ? tr("holds: private key set") : tr("holds: public key set")).append("\n");
  if ((*summary)->is_private) {
    lines.append((*summary)->is_protected ? tr("passphrase: yes") : tr("passphrase: none")).append("\n");
  }
  return lines.append(to_utf8(wxString::Format(translated("fingerprint: %s"), from_utf8(key_fingerprint(key)))));
}

void show_key_file(const std::string& path) {
  std::string error;
  const std::string lines = key_file_lines(path, error);
  // Success always appends the fingerprint line, so only a failure yields empty lines.
  if (lines.empty()) {
    show_box(path + ": " + error, tr("Message:"), Severity::failure);
    return;
  }
  show_box(path + "\n" + lines, tr("Message:"), Severity::information);
}

}  // namespace mites
