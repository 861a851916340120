// No exception leaves the hash and signature engines: one thrown where the
// engine calls out (its progress callback, as an allocation there could)
// comes back as the engine's failure, and nothing is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "hash/file_hash.h"
#include "pubkey/openssl_keys.h"
#include "pubkey/signature.h"
#include "test_support.h"

namespace mites {
namespace {

// The callback throws std::bad_alloc on any counts it gets, so an engine's first progress report
// throws.
ProgressFn throwing_progress() {
  return [](std::uint64_t, std::uint64_t) -> bool { throw std::bad_alloc(); };
}

// The file is signed and its sigfile written with no callback before any case runs. The listing
// taken then is what every failing run must leave.
TEST(EngineGuard, AnExceptionFromTheProgressCallbackIsTheEnginesFailure) {
  test::TempDir dir;
  const std::string path = dir.file("letter"), sig = dir.file("letter.rsg");
  std::mt19937_64 generator(7);
  test::write_file(path, test::random_bytes(generator, 5000));
  keyset key = test::keyset_from_primes(test::load_rsa_fixture("rsa1024"));
  ASSERT_EQ(sign_file(path, sig, key, OutputRules{{}, Replace::never}), Outcome::done());
  ASSERT_EQ(write_sigfile(path, {}, Replace::never), Outcome::done());
  const Result<std::string> signature = read_signature_file(sig);
  ASSERT_TRUE(signature);
  const std::vector<std::string> before = dir.entries();

  struct Case {
    const char* engine;
    std::function<Outcome()> run;
  };
  // Each case builds its own throwing callback. sign_file writes to a new name, so a leftover
  // would show in the listing.
  const std::vector<Case> cases = {
      {"hash_file", [&] { return hash_file(path, throwing_progress()).outcome(); }},
      {"write_sigfile", [&] { return write_sigfile(path, throwing_progress(), Replace::allowed); }},
      {"check_seal", [&] { return check_seal(path, throwing_progress()); }},
      {"signature_hash",
       [&] {
         longnumber value;
         return signature_hash(path, value, throwing_progress());
       }},
      {"sign_file",
       [&] { return sign_file(path, dir.file("again.rsg"), key, OutputRules{throwing_progress(), Replace::never}); }},
      {"verify_file", [&] { return verify_file(path, *signature, key, throwing_progress()).outcome(); }},
  };
  // Every engine must return Failure::out_of_memory and leave the listing unchanged, so a
  // half-written or temporary file fails the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    EXPECT_EQ(c.run(), Outcome::failed(Failure::out_of_memory));
    EXPECT_EQ(dir.entries(), before) << "nothing written, nothing left behind";
  }
}

}  // namespace
}  // namespace mites
