// The names the system gives its outputs: the suffix each kind of file
// carries after the name of the file it was made from. The front ends take
// them from here, so that a name means the same to the tool, the window and
// the core.
#pragma once

#include <string_view>

namespace mites {

inline constexpr std::string_view enciphered_suffix = "_c3";  // the file cipher's output
inline constexpr std::string_view hybrid_suffix = "_rsa";     // the hybrid public-key file
inline constexpr std::string_view hash_suffix = ".sig";       // the file hash ("hashing_mites_65: ...")
inline constexpr std::string_view signature_suffix = ".rsg";  // the signature ("rsg: ...")

// The key files of a key set: the public part anyone may have, and the
// private one. Character arrays, so that "ID" + public_key_extension names a file.
inline constexpr char public_key_extension[] = ".r_exp";
inline constexpr char private_key_extension[] = ".r_key";

// Whether name ends in suffix (a name that is only the suffix counts too).
constexpr bool has_suffix(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace mites
