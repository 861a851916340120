// The pieces the readers and writers of key files share: a cursor over a
// key text, the checks every key set's fields pass, and the bounded read of
// a key file. Internal to the key files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/files.h"
#include "common/outcome.h"
#include "common/result.h"
#include "common/wipe.h"
#include "longnum/longnumber.h"

namespace mites::key_text {

inline constexpr std::string_view private_format_stem = "mites private key set ";

// A cursor over a key text.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Takes literal when the text goes on with it.
  bool take(std::string_view literal) {
    if (text_.substr(at_, literal.size()) != literal) return false;
    at_ += literal.size();
    return true;
  }
  // The text up to the first end, both taken; none when end never comes.
  std::optional<std::string_view> until(std::string_view end) {
    const std::size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) return std::nullopt;
    std::string_view part = text_.substr(at_, found - at_);
    at_ = found + end.size();
    return part;
  }
  std::string_view digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return text_.substr(start, at_ - start);
  }
  bool at_end() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The number in decimal without leading zeros; the caller wipes it when it is secret.
std::string decimal(const longnumber& number);

// The refusal of a key text: malformed_key_file, worded by detail.
inline Failed malformed(std::string detail) { return Failed(Failure::malformed_key_file, std::move(detail)); }

// number := the decimal digits; else malformed_key_file ("FIELD is not a
// decimal number", "FIELD has leading zeros", ...).
Result<void> read_number(std::string_view digits, const char* field, longnumber& number);

// The checks an id and a name, and a key set's e and n, pass before anything
// uses them; malformed_key_file with the reason when they fail.
Result<void> usable_names(std::string_view id, std::string_view name);
Result<void> usable_public_numbers(longnumber& e, longnumber& n);

// One "field: value" line of a private key file; malformed_key_file when the
// text does not go on with it.
Result<std::string_view> private_line(Scanner& scanner, std::string_view field);

// A key file's bytes, in memory that is wiped, and its permission bits.
struct FileText {
  SecretBytes bytes;
  unsigned mode = 0;
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// The whole file at path, at most key_file_limit bytes; else the open or
// read failure, or malformed_key_file for a file too large.
Result<FileText> read_key_text(const std::string& path);

// The text of the private key file at path: read_key_text, and a public key
// file (where a private one is wanted) refused with a reason that says so.
Result<FileText> read_private_key_text(const std::string& path);

// Writes text through an AtomicOutput, with the final mode when one is given.
Outcome write_text(const std::string& path, const std::string& text, Replace replace, std::optional<unsigned> mode);

}  // namespace mites::key_text
