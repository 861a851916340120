#include "common/outcome.h"

#include <cstring>

#include "common/cipher_settings.h"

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
  switch (failure) {
    case Failure::none: return "";
    case Failure::cannot_open_input: return "cannot open the file";
    case Failure::not_regular_file: return "not a regular file";
    case Failure::is_folder: return "a folder: give -r to work on the files in it";
    case Failure::symbolic_link: return "is a symbolic link: name the file itself";
    case Failure::cannot_create_output: return "cannot create the output";
    case Failure::output_exists: return "exists already";
    case Failure::wrong_key: return "wrong key, or not an enciphered file";
    case Failure::truncated: return "the file is shorter than its header says (truncated?)";
    case Failure::read_error: return "read error";
    case Failure::write_error: return "write error";
    case Failure::cannot_remove_source: return "the source could not be removed";
    case Failure::empty_key: return "the key is empty";
    case Failure::name_too_long: return "the output's name would be longer than the file system allows";
    case Failure::output_is_input: return "the output is the input itself";
    case Failure::no_space: return "not enough space for the output";
    case Failure::too_large_for_file_system: return "the output would be too large for its file system";
    case Failure::not_enciphered: return "not an enciphered file";
    case Failure::empty_file: return "the file is empty: nothing to hash";
    case Failure::cancelled: return "cancelled";
    case Failure::readback_mismatch: return "the written output did not read back; the source was kept";
    case Failure::seal_mismatch:
      return "it does not match its seal (its .sig file): it changed or was damaged since it was sealed; "
             "nothing deciphered";
    case Failure::malformed_sigfile: return "malformed .sig file";
    case Failure::out_of_memory: return "out of memory";
    case Failure::other: return "failed";
  }
  return "failed";
}

}  // namespace

std::string describe(const Outcome& outcome) {
  std::string text = fixed_reason(outcome.failure);
  if (outcome.failure == Failure::not_enciphered) {
    return text + " (its length is not a whole number of " + std::to_string(2 * half) + "-byte blocks)";
  }
  if (outcome.error == 0) return text;
  switch (outcome.failure) {
    case Failure::cannot_open_input:
      return system_reason(outcome.error);
    case Failure::cannot_create_output:
    case Failure::read_error:
    case Failure::write_error:
    case Failure::cannot_remove_source:
      return text + ": " + system_reason(outcome.error);
    default:
      return text;
  }
}

std::string describe(const Outcome& outcome, const std::string& output) {
  if (outcome.failure == Failure::output_is_input && !output.empty()) return "the output " + output + " is the input itself";
  if (outcome.failure != Failure::name_too_long || output.empty()) return describe(outcome);
  const std::size_t slash = output.find_last_of('/');
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  return "the name " + name + " would be longer than the file system allows";
}

}  // namespace mites
