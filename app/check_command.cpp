#include "app/check_command.h"

#include <optional>

#include "app/long_work.h"
#include "app/toolkit_bridge.h"
#include "common/files.h"
#include "common/outcome.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "hash/file_hash.h"

namespace mites {

namespace {


void say(const wxString& text, Severity severity) { show_box(to_utf8(text), tr("Message:"), severity); }

// The digest the ".sig" file holds; none after saying why it cannot be had.
std::optional<SecretBytes> read_expected_digest(const std::string& sig) {
  Result<SecretBytes> digest = read_sigfile(sig);
  if (digest.failure() == Failure::malformed_sigfile) {
    say(wxString::Format(translated("%s holds no hash of hashing mites"), from_utf8(sig)), Severity::failure);
    return std::nullopt;
  }
  if (!digest) {
    say(wxString::Format(translated("%s cannot be read: %s"), from_utf8(sig), from_utf8(describe(digest))),
        Severity::failure);
    return std::nullopt;
  }
  return std::move(*digest);
}

}  // namespace

std::string file_checked_for(const std::string& chosen) {
  if (chosen.ends_with(hash_suffix)) return chosen.substr(0, chosen.size() - hash_suffix.size());
  return chosen;
}

void run_check(wxWindow* parent, const std::string& path) {
  const std::string sig = sigfile_name(path);
  const std::optional<SecretBytes> expected = read_expected_digest(sig);
  if (!expected) return;

  LongWork work(parent, translated("hashing"), file_name_of(path));
  const Result<SecretBytes> digest = hash_file(path, work.progress());
  const Outcome outcome = digest.outcome();
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    say(translated("cacelled by user"), Severity::information);
  } else if (!outcome.ok()) {
    // The hash's own message may not name the file; this box names it with the cause.
    say(wxString::Format(translated("%s could not be hashed, so it was not checked against %s"), from_utf8(path),
                         from_utf8(sig)) +
            "\n" + from_utf8(path + ": " + describe(outcome)),
        Severity::failure);
  } else if (same_digest(*digest, *expected)) {
    say(wxString::Format(translated("OK: %s is unchanged since %s was written"), from_utf8(path), from_utf8(sig)),
        Severity::information);
  } else {
    // The check worked; what it found is the warning.
    say(wxString::Format(translated("FAILED: %s has changed since %s was written"), from_utf8(path), from_utf8(sig)),
        Severity::warning);
  }
}

}  // namespace mites
