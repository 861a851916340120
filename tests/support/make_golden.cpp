// Makes the golden files of tests/data/golden with the library itself, from
// the fixed inputs (golden.txt and key.txt there; abc and counting.bin are
// made here when missing). A golden file that exists is
// kept: the checked-in files are the reference, and a new format gets its
// file by running this once. A new golden file also needs its proof without
// the library (see support/golden.h). Usage: mites_make_golden FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cipher/file_cipher.h"
#include "cipher/name_cipher.h"
#include "common/cipher_settings.h"
#include "hash/file_hash.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/key_generation.h"
#include "pubkey/signature.h"

namespace {

using namespace mites;
namespace fs = std::filesystem;

// Small enough to keep the files short, large enough for a signature.
constexpr std::uint32_t golden_key_bits = 512;

std::vector<byte> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<byte>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Runs make for a golden file that is missing; false when it fails.
template <typename Make>
bool make(const fs::path& file, Make&& how) {
  if (fs::exists(file)) return true;
  const bool made = how();
  std::printf("%s %s\n", made ? "made" : "FAILED", file.c_str());
  return made;
}

bool make_all(const fs::path& folder) {
  const std::string plain = (folder / "golden.txt").string();
  std::vector<byte> cipher_key = read_all(folder / "key.txt");
  if (!fs::exists(plain) || cipher_key.empty()) {
    std::fprintf(stderr, "%s needs golden.txt and key.txt\n", folder.c_str());
    return false;
  }
  const fs::path key_file = folder / "golden.r_key";
  bool ok = make(key_file, [&] {
    std::optional<keyset> key = make_keyset("golden", "Golden Owner", golden_key_bits);
    return key && write_private_key_file(key_file.string(), *key, Replace::never).ok();
  });
  std::string error;
  std::optional<keyset> key = load_private_key(key_file.string(), error);
  if (!key) {
    std::fprintf(stderr, "%s: %s\n", key_file.c_str(), error.c_str());
    return false;
  }

  ok &= make(folder / "golden.txt_c3", [&] {
    return encfile(plain, cipher_key.data(), static_cast<std::int32_t>(cipher_key.size()), rounds, mixcount, half,
                   chained);
  });
  ok &= make(folder / "abc", [&] { return write_text(folder / "abc", "abc"); });
  ok &= make(folder / "abc.sig", [&] { return writesigfile((folder / "abc").string()); });
  ok &= make(folder / "counting.bin", [&] {
    std::string counting;
    for (int i = 0; i < 66; ++i) counting += static_cast<char>(i);
    return write_text(folder / "counting.bin", counting);
  });
  ok &= make(folder / "counting.bin.sig", [&] { return writesigfile((folder / "counting.bin").string()); });
  ok &= make(folder / "golden.txt_rsa", [&] { return rsaencfile(plain, *key, rounds, mixcount, half); });
  ok &= make(folder / "golden.r_exp", [&] {
    return write_public_key_file((folder / "golden.r_exp").string(), *key, Replace::never).ok();
  });
  ok &= make(folder / "golden.txt.rsg", [&] {
    return sign_file(plain, (folder / "golden.txt.rsg").string(), *key, OutputRules{}).ok();
  });
  ok &= make(folder / "golden_n.lonufil", [&] { return key->n.writelonufil((folder / "golden_n.lonufil").string()); });
  ok &= make(folder / "hidden_name.txt", [&] {
    // Hidden in a scratch folder: the golden file is the hidden name itself.
    const fs::path scratch = fs::temp_directory_path() / "mites-golden-name";
    fs::remove_all(scratch);
    fs::create_directory(scratch);
    write_text(scratch / "golden.txt", "");
    longnumber name_key;
    name_key.frombytes(cipher_key.data(), static_cast<std::int32_t>(cipher_key.size()));
    name_key.countlen(true);
    Result<std::string> hidden = hide_name((scratch / "golden.txt").string(), name_key);
    fs::remove_all(scratch);
    return hidden.ok() && write_text(folder / "hidden_name.txt", fs::path(*hidden).filename().string());
  });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mites_make_golden FOLDER\n");
    return 2;
  }
  return make_all(argv[1]) ? 0 : 1;
}
