// Feeds arbitrary bytes to decfile as an enciphered file. With a first byte
// that is odd, the next 130 bytes are taken as the plain first block and
// enciphered under the fuzzing key, so that headers of every shape (lengths,
// signs, white space, overflows) reach the reader past the wrong-key test.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "fuzz/fuzz_support.h"
#include "mix/keyed.h"

namespace {

const std::uint8_t fuzz_key[] = {'f', 'u', 'z', 'z'};

const std::string& work_folder() {
  static const std::string folder = [] {
    std::string pattern = (mites::fuzz::scratch_root() / "mites-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    mites::set_news_sink([](std::string_view, std::string_view) {});
    return pattern;
  }();
  return folder;
}

std::vector<std::uint8_t> cipher_file_from(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || (data[0] & 1) == 0 || size < 131) return {data, data + size};
  static const auto stretched = mites::bytmixmalloc(4, fuzz_key, 6, 65);
  std::vector<std::uint8_t> file(data + 1, data + size);
  mites::dofeistel(130, 4, file.data(), file.data(), fuzz_key, 4, 2, 65, stretched->data());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string cipher = work_folder() + "/input_c3";
  const std::string plain = work_folder() + "/input";
  std::vector<std::uint8_t> file = cipher_file_from(data, size);
  {
    std::ofstream out(cipher, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  bool deciphered = mites::decfile(cipher, fuzz_key, 4, mites::rounds, mites::mixcount, mites::half, mites::chained);
  bool written = std::filesystem::exists(plain);
  if (deciphered != written) std::abort();  // success and the output go together
  std::filesystem::remove(plain);
  std::filesystem::remove(cipher);
  for (const auto& entry : std::filesystem::directory_iterator(work_folder())) {
    (void)entry;
    std::abort();  // no temporary file may be left behind
  }
  return 0;
}
