// Feeds arbitrary bytes to the readers of key files and signature texts.
// Each reader must refuse the bytes with a reason or accept exactly the text
// its writer gives for what it read: the formats have one spelling of each
// key set (an editor's line end after a public key or a signature aside).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "pubkey/key_files.h"
#include "pubkey/signature.h"

namespace {

// The text without one line end ("\n" or "\r\n") at its end.
std::string_view without_line_end(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

void check_public(std::string_view text) {
  mites::Result<mites::keyset> key = mites::parse_public_key(text);
  if (!key) {
    // a refusal always says why
    if (key.failure() != mites::Failure::malformed_key_file || key.detail().empty()) std::abort();
    return;
  }
  if (key->state != 1 || mites::public_key_text(*key) != without_line_end(text)) std::abort();
}

void check_private(std::string_view text) {
  mites::Result<mites::keyset> key = mites::parse_private_key(text);
  if (!key) {
    // a refusal always says why
    if (key.failure() != mites::Failure::malformed_key_file || key.detail().empty()) std::abort();
    return;
  }
  if (key->state != 3 || mites::private_key_text(*key) != text) std::abort();
}

void check_signature(std::string_view text) {
  mites::longnumber value;
  if (mites::parse_signature_text(text, value) && mites::signature_text(value) != without_line_end(text)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    mites::set_news_sink([](std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_public(text);
  check_private(text);
  check_signature(text);
  return 0;
}
