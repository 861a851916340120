// The causes the file engines give back, beside the messages they show.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "cipher/file_cipher.h"
#include "cipher/removal.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "hash/construction.h"
#include "hash/file_hash.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;
using test::write_file;

// The key every case enciphers with, so the wrong-key case differs from the others only in its key
// bytes.
const Bytes key = test::text_bytes("outcome key");

// Both wrappers pass the key's length as the int32 the engines take, along with the shared
// file_cipher_settings, so a case chooses only the path, the key and the OutputRules.
Outcome encipher(const std::string& path, const OutputRules& job = {}) {
  return encipher_file(path, key.data(), static_cast<std::int32_t>(key.size()), file_cipher_settings, job);
}

// The key defaults to the shared one, so only the wrong-key case needs to name another.
Outcome decipher(const std::string& path, const Bytes& with = key, const OutputRules& job = {}) {
  return decipher_file(path, with.data(), static_cast<std::int32_t>(with.size()), file_cipher_settings,
                       job);
}

// One refusal: prepare, when set, changes the folder after plain and plain_c3 are made, and run
// makes the single call under test, whose Outcome must equal expected.
struct OutcomeCase {
  const char* name;
  std::function<void(TempDir&)> prepare;  // in a folder that holds "plain" and its "plain_c3"
  std::function<Outcome(TempDir&)> run;
  Outcome expected;
};

TEST(FileOutcomes, EachFailureSaysWhyAndLeavesTheFolderAsItWas) {
  // Setup always leaves plain_c3 in place. The output-exists case relies on it with
  // Replace::never, and cases testing another cause either remove it (cancelled, symbolic link) or
  // pass Replace::allowed (empty key). The FIFO gets a _c3 name so only its kind can be refused,
  // and the long name is 253 bytes before "_c3" is added, 256 in all.
  const std::vector<OutcomeCase> cases = {
      {"missing input", {}, [](TempDir& d) { return encipher(d.file("nothing")); },
       Outcome::failed(Failure::cannot_open_input, ENOENT)},
      {"folder as input", [](TempDir& d) { std::filesystem::create_directory(d.file("sub")); },
       [](TempDir& d) { return encipher(d.file("sub")); }, Outcome::failed(Failure::not_regular_file)},
      {"FIFO as input", [](TempDir& d) { ASSERT_EQ(mkfifo(d.file("fifo_c3").c_str(), 0600), 0); },
       [](TempDir& d) { return decipher(d.file("fifo_c3")); }, Outcome::failed(Failure::not_regular_file)},
      {"output exists", {}, [](TempDir& d) { return encipher(d.file("plain"), OutputRules{{}, Replace::never}); },
       Outcome::failed(Failure::output_exists, EEXIST)},
      {"wrong key", [](TempDir& d) { std::filesystem::remove(d.file("plain")); },
       [](TempDir& d) { return decipher(d.file("plain_c3"), test::text_bytes("other key")); },
       Outcome::failed(Failure::wrong_key)},
      {"truncated",
       [](TempDir& d) {
         // Removing plain frees the name that deciphering writes to, so only the cut length can be
         // the reason for refusal.
         std::filesystem::remove(d.file("plain"));
         // 260 bytes keeps only the start of the nine blocks written at setup.
         std::filesystem::resize_file(d.file("plain_c3"), 260);
       },
       [](TempDir& d) { return decipher(d.file("plain_c3")); }, Outcome::failed(Failure::truncated)},
      {"empty key", {},
       [](TempDir& d) {
         // A zero length with a real pointer: the length alone makes the key empty, and
         // Replace::allowed keeps the existing plain_c3 from being the reason for refusal.
         return encipher_file(d.file("plain"), key.data(), 0, file_cipher_settings,
                              OutputRules{{}, Replace::allowed});
       },
       Outcome::failed(Failure::empty_key)},
      {"output name too long for the file system",
       [](TempDir& d) { write_file(d.file(std::string(253, 'n')), Bytes(10, 1)); },
       [](TempDir& d) { return encipher(d.file(std::string(253, 'n')), OutputRules{{}, Replace::never}); },
       Outcome::failed(Failure::name_too_long, ENAMETOOLONG)},
      {"cancelled", [](TempDir& d) { std::filesystem::remove(d.file("plain_c3")); },
       [](TempDir& d) { return encipher(d.file("plain"), OutputRules{[](auto, auto) { return false; }, Replace::never}); },
       Outcome::failed(Failure::cancelled)},
      {"symbolic link with removal",
       [](TempDir& d) {
         std::filesystem::remove(d.file("plain_c3"));
         // link points at plain, and the refusal must leave link, plain and every other entry as
         // they were.
         std::filesystem::create_symlink(d.file("plain"), d.file("link"));
       },
       [](TempDir& d) {
         // Unlike encipher_file, the removing engine takes no settings argument.
         return encipher_and_remove(d.file("link"), key.data(), static_cast<std::int32_t>(key.size()), OutputRules{});
       },
       Outcome::failed(Failure::symbolic_link)},
      {"sig exists",
       [](TempDir& d) { write_file(d.file("plain.sig"), test::text_bytes("reference")); },
       [](TempDir& d) { return write_sigfile(d.file("plain"), {}, Replace::never); },
       Outcome::failed(Failure::output_exists, EEXIST)},
  };
  // Every case starts in a new folder holding plain and a good plain_c3, enciphered before prepare
  // runs.
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.file("plain"), Bytes(1000, 0x70));  // nine blocks enciphered
    ASSERT_TRUE(encipher(dir.file("plain")).ok());
    if (c.prepare) c.prepare(dir);
    // Takes a snapshot of the names and of each regular file's bytes; the folder and FIFO entries
    // are compared by name only.
    const std::vector<std::string> before = dir.entries();
    std::vector<Bytes> contents;
    for (const std::string& name : before) {
      if (std::filesystem::is_regular_file(dir.file(name))) contents.push_back(read_file(dir.file(name)));
    }
    // Collects what the run shows while it lives; this test checks only the returned Outcome.
    RecordingSink news;
    EXPECT_EQ(c.run(dir), c.expected);
    // A refusal may neither add nor remove an entry, nor change any file's bytes.
    EXPECT_EQ(dir.entries(), before);
    std::vector<Bytes> after;
    for (const std::string& name : before) {
      if (std::filesystem::is_regular_file(dir.file(name))) after.push_back(read_file(dir.file(name)));
    }
    EXPECT_EQ(after, contents);
  }
}

TEST(FileOutcomes, RemovalWorksOnExactlyTheFileNamed) {
  TempDir dir;
  const Bytes plain = test::text_bytes("the plain bytes");
  write_file(dir.file("note"), plain);
  ASSERT_TRUE(encipher(dir.file("note")).ok());
  // a cipher file under another name, and a "_c3" file that must not be touched
  std::filesystem::rename(dir.file("note_c3"), dir.file("note.bin"));
  write_file(dir.file("note._c3"), test::text_bytes("someone else's"));
  std::filesystem::remove(dir.file("note"));

  // Deciphering note.bin writes "note.", the name with its extension dropped but its dot kept, and
  // removes note.bin, while note._c3, a differently named file, is left alone.
  ASSERT_TRUE(decipher_and_remove(dir.file("note.bin"), key.data(), static_cast<std::int32_t>(key.size()),
                                  OutputRules{})
                  .ok());
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"note.", "note._c3"}));
  EXPECT_EQ(read_file(dir.file("note.")), plain);
  EXPECT_EQ(read_file(dir.file("note._c3")), test::text_bytes("someone else's"));
}

TEST(FileOutcomes, AHashOfBytesNeverReadIsNoHash) {
  TempDir dir;
  write_file(dir.file("short"), Bytes(1000, 0x5a));
  InputFile input;
  // Opens a 1000-byte file and then asks for a hash over 5000 bytes of it.
  ASSERT_TRUE(input.open(dir.file("short")));
  RecordingSink news;
  // the file ends before the length measured: as a read error after 1000 bytes
  EXPECT_FALSE(hash_construction(input, 5000, file_hash_parameters).has_value());
  EXPECT_EQ(news.texts(), std::vector<std::string>{"Error reading File 8-O"});
}

}  // namespace
}  // namespace mites
