// What became of a file operation, and why it failed. The engines return an
// Outcome; the operations with the system's names map it to their texts and a
// boolean, the command-line tool to one line and an exit code, the window to
// its boxes.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <system_error>

namespace mites {

enum class Failure : std::uint8_t {
  none,
  cannot_open_input,     // error holds the system's reason
  not_regular_file,      // a FIFO, a device, a socket: never opened for reading
  is_folder,             // a folder named where a file was expected (the tool's -r walks one)
  symbolic_link,         // refused where removing the source would remove only the link
  cannot_create_output,  // error holds the system's reason
  output_exists,         // the output exists and may not be replaced (also when it appeared meanwhile)
  wrong_key,             // the header test failed: a wrong key, or not an enciphered file
  truncated,             // shorter than its header says
  read_error,            // error holds the system's reason
  write_error,           // error holds the system's reason (a full disk: ENOSPC)
  cannot_remove_source,  // the output is complete; error holds why the source stayed
  empty_key,             // a key without bytes
  name_too_long,         // the output's name would be longer than the file system allows
  output_is_input,       // the output named is the input itself (the same file)
  no_space,              // the output's file system has less free space than the output needs
  too_large_for_file_system,  // the output would be larger than its file system takes a file
  not_enciphered,        // told without the key: no enciphered file has this length
  empty_file,            // nothing to hash
  cancelled,             // the progress callback said stop
  readback_mismatch,     // the output, read back from the disk, does not give the source again
  seal_mismatch,         // the file's digest is not the one its ".sig" seal holds
  malformed_sigfile,     // a ".sig" file that holds no digest
  out_of_memory,
  // Key files (pubkey/key_files.h, pubkey/protected_key.h, pubkey/key_folder.h):
  malformed_key_file,    // refused by its reader; the result's detail says why ("e is not below the modulus")
  wrong_passphrase,      // the passphrase is not the protected key file's
  no_random_bytes,       // the system gave no random bytes
  no_key_folder,         // neither XDG_DATA_HOME nor HOME names one
  // Hiding names (cipher/name_cipher.h); every refusal renames nothing:
  not_a_hideable_name,   // empty, "." or "..", or a control character: unhiding would refuse it
  wide_characters,       // a character above U+00FF or malformed UTF-8: not one byte each
  trailing_dot,          // it ends in a dot, which unhiding would not give back
  cannot_hide,           // its hidden name would not decipher back to it under this key
  hidden_name_too_long,  // longer than the folder's file system takes; the detail gives both lengths
  not_hidden_name,       // not entirely hexadecimal, or too short to be a hidden name
  wrong_name_key,        // it deciphers to something this system never hides
  rename_failed,         // error holds the system's reason
  // Keys and passphrases the tool reads (cli/key_input.h):
  key_refused,           // one that cannot be used; the detail says why ("the key is empty")
  // Signatures (pubkey/signature.h):
  malformed_signature,   // the signature file holds no signature text
  other,                 // shown through the messages, nothing more known
};

struct Outcome {
  Failure failure = Failure::none;
  int error = 0;  // errno where the system gave one, else 0

  bool ok() const { return failure == Failure::none; }
  static Outcome done() { return {}; }
  static Outcome failed(Failure failure, int error = 0) { return {failure, error}; }
  bool operator==(const Outcome&) const = default;
};

// The cause as one short clause for a terminal line, for example
// "No such file or directory", "wrong key, or not an enciphered file" or
// "No space left on device". Empty for a success.
std::string describe(const Outcome& outcome);

// describe, with the output's name (its last component) in the clause where
// the cause is that name: "the name NAME_c3 would be longer than the file
// system allows".
std::string describe(const Outcome& outcome, const std::string& output);

// Runs an engine so that no exception leaves it: memory or threads that
// cannot be had become failures too (out_of_memory; other with the code),
// and so does any other exception of the library (other). The engine returns
// an Outcome or a Result<T> (common/result.h); either is made from the
// failure's Outcome.
template <typename Engine>
auto guard_engine(Engine engine) -> decltype(engine()) {
  using Returned = decltype(engine());
  try {
    return engine();
  } catch (const std::bad_alloc&) {
    return Returned(Outcome::failed(Failure::out_of_memory));
  } catch (const std::system_error& error) {
    return Returned(Outcome::failed(Failure::other, error.code().value()));
  } catch (const std::exception&) {
    return Returned(Outcome::failed(Failure::other));
  }
}

}  // namespace mites
