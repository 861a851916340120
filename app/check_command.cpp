#include "app/check_command.h"

#include <algorithm>
#include <optional>

#include "app/long_work.h"
#include "app/ui_text.h"
#include "common/files.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

constexpr std::string_view sig_suffix = ".sig";
// Far longer than any ".sig" text, translated prefix included; a larger file is not one.
constexpr std::size_t sig_text_limit = 4096;

void say(const wxString& text) { showmessage(to_utf8(text), tr("Message:")); }

// The digest the ".sig" file holds; none after saying why it cannot be had.
std::optional<SecretBytes> read_sigfile(const std::string& sig) {
  InputFile input;
  std::string text(sig_text_limit + 1, '\0');
  std::size_t got = 0;
  if (input.open(sig)) got = input.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  if (!input.is_open() || input.failed()) {
    say(wxString::Format(ui_text("%s cannot be read: %s"), from_utf8(sig), from_utf8(describe(input.failure()))));
    return std::nullopt;
  }
  text.resize(got);
  std::optional<SecretBytes> digest = parse_sigfile_text(text);
  if (!digest) say(wxString::Format(ui_text("%s holds no hash of hashing mites"), from_utf8(sig)));
  return digest;
}

bool same_digest(const SecretBytes& a, const SecretBytes& b) {
  return std::equal(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

}  // namespace

std::string file_checked_for(const std::string& chosen) {
  if (chosen.ends_with(sig_suffix)) return chosen.substr(0, chosen.size() - sig_suffix.size());
  return chosen;
}

void run_check(wxWindow* parent, const std::string& path) {
  const std::string sig = sigfile_name(path);
  const std::optional<SecretBytes> expected = read_sigfile(sig);
  if (!expected) return;

  LongWork work(parent, ui_text("hashing"), file_name_of(path));
  SecretBytes digest;
  const Outcome outcome = hash_file(path, work.progress(), digest);
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    say(ui_text("cacelled by user"));
  } else if (!outcome.ok()) {
    say(wxString::Format(ui_text("%s could not be hashed, so it was not checked against %s"), from_utf8(path),
                         from_utf8(sig)));
  } else if (same_digest(digest, *expected)) {
    say(wxString::Format(ui_text("OK: %s is unchanged since %s was written"), from_utf8(path), from_utf8(sig)));
  } else {
    say(wxString::Format(ui_text("FAILED: %s has changed since %s was written"), from_utf8(path), from_utf8(sig)));
  }
}

}  // namespace mites
