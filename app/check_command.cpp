/*
 * Checks a file against the digest in its ".sig" file. The stored digest is read first, so a sig
 * file that is unreadable or malformed ends the check before the file is hashed. Then the file is
 * hashed with progress and the two digests are compared. Each outcome becomes a CheckFinding:
 * batch rows use its kind, and run_check's single box uses its severity and text.
 */
#include "app/check_command.h"

#include <variant>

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


CheckFinding found(CheckFinding::Kind kind, Severity severity, const wxString& text) {
  return CheckFinding{kind, severity, to_utf8(text)};
}

// The digest the ".sig" file holds; or why it cannot be had.
std::variant<SecretBytes, CheckFinding> read_expected_digest(const std::string& sig) {
  // A malformed sig file is told apart from other read failures, which carry the reader's own
  // cause.
  Result<SecretBytes> digest = read_sigfile(sig);
  if (digest.failure() == Failure::malformed_sigfile) {
    return found(CheckFinding::Kind::not_checked, Severity::failure,
                 wxString::Format(translated("%s holds no hash of hashing mites"), from_utf8(sig)));
  }
  if (!digest) {
    return found(CheckFinding::Kind::not_checked, Severity::failure,
                 wxString::Format(translated("%s cannot be read: %s"), from_utf8(sig), from_utf8(describe(digest))));
  }
  return std::move(*digest);
}

}  // namespace

std::string file_checked_for(const std::string& chosen) {
  // Example: "notes.sig" gives "notes" and "notes" stays "notes"; only one suffix is stripped, so
  // "a.sig.sig" gives "a.sig".
  if (chosen.ends_with(hash_suffix)) return chosen.substr(0, chosen.size() - hash_suffix.size());
  return chosen;
}

CheckFinding check_file(const std::string& path, const ProgressFn& progress) {
  const std::string sig = sigfile_name(path);
  std::variant<SecretBytes, CheckFinding> expected = read_expected_digest(sig);
  // A finding from reading the sig file is returned as it is, and the file is then never hashed.
  if (const auto* finding = std::get_if<CheckFinding>(&expected)) return *finding;

  const Result<SecretBytes> digest = hash_file(path, progress);
  const Outcome outcome = digest.outcome();
  // Cancelling is tested before other failures, so it shows as information, not as a failure.
  if (outcome.failure == Failure::cancelled) {
    return found(CheckFinding::Kind::cancelled, Severity::information, translated("cacelled by user"));
  }
  if (!outcome.ok()) {
    // The hash's own message may not name the file; this text names it with the cause.
    return found(CheckFinding::Kind::not_checked, Severity::failure,
                 wxString::Format(translated("%s could not be hashed, so it was not checked against %s"),
                                  from_utf8(path), from_utf8(sig)) +
                     "\n" + from_utf8(path + ": " + describe(outcome)));
  }
  // Only a match counts as unchanged; any differing digest means a changed file.
  if (same_digest(*digest, std::get<SecretBytes>(expected))) {
    return found(CheckFinding::Kind::unchanged, Severity::information,
                 wxString::Format(translated("OK: %s is unchanged since %s was written"), from_utf8(path),
                                  from_utf8(sig)));
  }
  // The check worked; what it found is the warning.
  return found(CheckFinding::Kind::changed, Severity::warning,
               wxString::Format(translated("FAILED: %s has changed since %s was written"), from_utf8(path),
                                from_utf8(sig)));
}

void run_check(wxWindow* parent, const std::string& path) {
  LongWork work(parent, translated("hashing"), file_name_of(path));
  const CheckFinding finding = check_file(path, work.progress());
  work.finish();
  show_box(finding.text, tr("Message:"), finding.severity);
}

}  // namespace mites
