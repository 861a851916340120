/*
 * Words an Outcome as a short clause for a terminal line. fixed_reason gives each Failure its
 * fixed text, and describe translates it with tr. For failures that carry an errno, describe adds
 * the system's text or puts it in place of the fixed text. The overload with an output names that
 * output, and the Failed overload prefers the detail.
 */
#include "common/outcome.h"

#include <cstring>

#include "common/cipher_settings.h"
#include "common/result.h"
#include "common/translate.h"

namespace mites {

namespace {

// The system's own text for errno, as strerror gives it.
std::string system_reason(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which need not be in buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

// The text of a failure that carries no errno, or whose errno is unknown.
const char* fixed_reason(Failure failure) {
  // Each failure has one case; no errno is read here, so the same text serves with or without one.
  switch (failure) {
    // Success maps to an empty text, which describe checks before calling tr.
    case Failure::none: return "";
    case Failure::cannot_open_input: return marked("cannot open the file");
    case Failure::not_regular_file: return marked("not a regular file");
    case Failure::is_folder: return marked("a folder: give -r to work on the files in it");
    case Failure::symbolic_link: return marked("is a symbolic link: name the file itself");
    case Failure::cannot_create_output: return marked("cannot create the output");
    case Failure::output_exists: return marked("exists already");
    case Failure::wrong_key: return marked("wrong key, or not an enciphered file");
    case Failure::truncated: return marked("the file is shorter than its header says (truncated?)");
    case Failure::read_error: return marked("read error");
    case Failure::write_error: return marked("write error");
    case Failure::cannot_remove_source: return marked("the source could not be removed");
    case Failure::empty_key: return marked("the key is empty");
    case Failure::name_too_long: return marked("the output's name would be longer than the file system allows");
    case Failure::output_is_input: return marked("the output is the input itself");
    case Failure::no_space: return marked("not enough space for the output");
    case Failure::too_large_for_file_system: return marked("the output would be too large for its file system");
    case Failure::not_enciphered: return marked("not an enciphered file");
    case Failure::empty_file: return marked("the file is empty: nothing to hash");
    case Failure::cancelled: return marked("cancelled");
    case Failure::readback_mismatch: return marked("the written output did not read back; the source was kept");
    case Failure::seal_mismatch:
      return marked("it does not match its seal (its .sig file): it changed or was damaged since it was sealed; "
             "nothing deciphered");
    case Failure::malformed_sigfile: return marked("malformed .sig file");
    case Failure::out_of_memory: return marked("out of memory");
    case Failure::malformed_key_file: return marked("not a key file");
    case Failure::wrong_passphrase: return marked("wrong passphrase");
    case Failure::no_random_bytes: return marked("the operating system gave no random bytes");
    case Failure::no_key_folder: return marked("no key folder: neither XDG_DATA_HOME nor HOME is set");
    case Failure::not_a_hideable_name:
      return marked("not a name that can be hidden (empty, \".\", \"..\" or a control character)");
    case Failure::wide_characters:
      return marked("the name has characters that do not fit one byte each (above U+00FF, or not UTF-8)");
    case Failure::trailing_dot:
      return marked("a name ending in a dot cannot be hidden: it would come back without the dot");
    case Failure::cannot_hide: return marked("this name cannot be hidden under this key");
    case Failure::hidden_name_too_long: return marked("its hidden name would be longer than the file system allows");
    case Failure::not_hidden_name: return marked("not a hidden name");
    case Failure::wrong_name_key: return marked("this key did not hide this name");
    case Failure::rename_failed: return marked("not renamed");
    case Failure::key_refused: return marked("the key cannot be used");
    case Failure::malformed_signature: return marked("malformed signature file");
    case Failure::other: return marked("failed");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from a number.
  return marked("failed");
}

}  // namespace

std::string describe(const Outcome& outcome) {
  // Success has no words; the empty original is never looked up.
  const char* reason = fixed_reason(outcome.failure);
  std::string text = *reason == '\0' ? std::string() : tr(reason);
  if (outcome.failure == Failure::not_enciphered) {
    // The clause ends with the block length, twice half; the errno is not looked at for this
    // failure.
    return text + tr(" (its length is not a whole number of ") + std::to_string(2 * half) + tr("-byte blocks)");
  }
  // Without an errno every failure gives its fixed text alone.
  if (outcome.error == 0) return text;
  switch (outcome.failure) {
    // For these the system's text stands alone, so a missing input reads as "No such file or
    // directory" rather than "cannot open the file".
    case Failure::cannot_open_input:
    case Failure::rename_failed:
      return system_reason(outcome.error);
    // These join both: a write_error with ENOSPC gives "write error: No space left on device",
    // with only the first part translated.
    case Failure::cannot_create_output:
    case Failure::read_error:
    case Failure::write_error:
    case Failure::cannot_remove_source:
      return text + ": " + system_reason(outcome.error);
    // Any other failure ignores its errno.
    default:
      return text;
  }
}

std::string describe(const Failed& failed) {
  // A detail, when present, replaces the outcome's text entirely rather than being added to it.
  return failed.detail().empty() ? describe(failed.outcome()) : failed.detail();
}

std::string describe(const Outcome& outcome, const std::string& output) {
  // The output path is given in full here, as the caller named it.
  if (outcome.failure == Failure::output_is_input && !output.empty()) {
    return tr("the output ") + output + tr(" is the input itself");
  }
  if (outcome.failure != Failure::name_too_long || output.empty()) return describe(outcome);
  // Only the last component is named: "/tmp/a/x_c3" gives "x_c3", and a path without a slash is
  // used whole; any other failure, or an empty output, falls back to describe(outcome).
  const std::size_t slash = output.find_last_of('/');
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  return tr("the name ") + name + tr(" would be longer than the file system allows");
}

}  // namespace mites
