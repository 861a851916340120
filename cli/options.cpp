#include "cli/options.h"

#include <charconv>

namespace mites::cli {

namespace {

// The options of the public-key commands that take a value: "--to FILE" or "--to=FILE".
bool value_option(const std::vector<std::string>& arguments, std::size_t& i, Options& options, std::string& error) {
  const std::pair<const char*, std::optional<std::string> Options::*> known[] = {
      {"--to", &Options::recipient_key}, {"--from", &Options::signer_key}, {"--key", &Options::private_key},
      {"--id", &Options::id},         {"--name", &Options::name},       {"--bits", &Options::bits},
      {"--key-fd", &Options::key_fd}, {"--new-key-file", &Options::new_key_file},
      {"--out-dir", &Options::out_dir}, {"--sign", &Options::signing_key},
  };
  const std::string& argument = arguments[i];
  for (const auto& [flag, field] : known) {
    const std::string with_value = std::string(flag) + "=";
    if (argument == flag) {
      if (i + 1 == arguments.size()) {
        error = std::string(flag) + " needs a value";
        return true;
      }
      options.*field = arguments[++i];
      return true;
    }
    if (argument.rfind(with_value, 0) == 0) {
      options.*field = argument.substr(with_value.size());
      return true;
    }
  }
  return false;
}

// The count of -j/--jobs: a whole number of at least 1, nothing else.
std::optional<unsigned> parse_jobs(const std::string& text) {
  unsigned jobs = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, jobs);
  if (text.empty() || error != std::errc{} || stop != end || jobs == 0) return std::nullopt;
  return jobs;
}

// "-j N", "-jN", "--jobs N" or "--jobs=N". True when argument is one of
// them; error is then set when the count is missing or not one.
bool jobs_option(const std::vector<std::string>& arguments, std::size_t& i, Options& options, std::string& error) {
  const std::string& argument = arguments[i];
  std::string count;
  if (argument == "-j" || argument == "--jobs") {
    if (i + 1 == arguments.size()) {
      error = argument + " needs a number of files to work on at a time";
      return true;
    }
    count = arguments[++i];
  } else if (argument.rfind("--jobs=", 0) == 0) {
    count = argument.substr(7);
  } else if (argument.rfind("-j", 0) == 0) {
    count = argument.substr(2);
  } else {
    return false;
  }
  std::optional<unsigned> jobs = parse_jobs(count);
  if (!jobs) {
    error = "the number of jobs must be a whole number of at least 1, not \"" + count + "\"";
    return true;
  }
  options.jobs = *jobs;
  return true;
}

// --key names a private key file, which only these commands read; anywhere
// else it would be a key typed on the command line.
bool takes_private_key_file(const std::string& command) {
  return command == "rsa-decipher" || command == "sign" || command == "help" || command == "version";
}

// The public-key commands, which check the options meant for them one by one.
bool public_key_command(const std::string& command) {
  return command == "key" || command == "rsa-encipher" || command == "rsa-decipher" || command == "sign" ||
         command == "verify" || command == "help" || command == "version";
}

// The first option a file command (encipher ... unhide) was given but does
// not take: silently ignored, a misplaced option would hide a mistake. The
// public-key commands check their own.
std::optional<std::string> misplaced_option(const Options& options) {
  if (public_key_command(options.command)) return std::nullopt;
  const std::string& command = options.command;
  const bool enciphering = command == "encipher";
  const bool deciphering = command == "decipher";
  struct Given {
    const char* flag;
    bool present;
    bool taken;
  };
  const Given key_options[] = {
      // the passphrase of the key that signs enciphered files
      {"--key-fd", options.key_fd.has_value(), enciphering && options.signing_key.has_value()},
      {"--new-key-file", options.new_key_file.has_value(), false},
      {"--no-passphrase", options.no_passphrase, false},
      {"--out-dir", options.out_dir.has_value(), false},
  };
  for (const Given& given : key_options) {
    if (given.present && !given.taken) return std::string(given.flag) + " is an option of the public-key commands only";
  }
  const Given file_options[] = {
      {"--remove", options.remove_source, enciphering || deciphering},
      {"--seal", options.seal, enciphering},
      {"--sign", options.signing_key.has_value(), enciphering},
      {"--ignore-seal", options.ignore_seal, deciphering},
      {"--from", options.signer_key.has_value(), deciphering},
      {"--to", options.recipient_key.has_value(), false},
      {"--id", options.id.has_value(), false},
      {"--name", options.name.has_value(), false},
      {"--bits", options.bits.has_value(), false},
  };
  for (const Given& given : file_options) {
    if (given.present && !given.taken) return std::string(given.flag) + " is not an option of " + command;
  }
  return std::nullopt;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& arguments) {
  Options options;
  bool files_only = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (files_only || argument.empty() || argument[0] != '-' || argument == "-") {
      if (options.command.empty()) {
        options.command = argument;
      } else {
        options.files.push_back(argument);
      }
    } else if (argument == "--") {
      files_only = true;
    } else if (argument == "--key-file") {
      if (i + 1 == arguments.size()) return {std::nullopt, "--key-file needs a file name"};
      options.key_file = arguments[++i];
    } else if (argument.rfind("--key-file=", 0) == 0) {
      options.key_file = argument.substr(11);
    } else if (argument == "--force" || argument == "-f") {
      options.force = true;
    } else if (argument == "--quiet" || argument == "-q") {
      options.quiet = true;
    } else if (argument == "--no-passphrase") {
      options.no_passphrase = true;
    } else if (argument == "--remove") {
      options.remove_source = true;
    } else if (argument == "--seal") {
      options.seal = true;
    } else if (argument == "--ignore-seal") {
      options.ignore_seal = true;
    } else if (argument == "--help" || argument == "-h") {
      options.command = "help";
    } else if (argument == "--version") {
      options.command = "version";
    } else if (std::string error; jobs_option(arguments, i, options, error)) {
      if (!error.empty()) return {std::nullopt, error};
    } else if (std::string error; value_option(arguments, i, options, error)) {
      if (!error.empty()) return {std::nullopt, error};
    } else {
      return {std::nullopt, "unknown option " + argument};
    }
  }
  if (options.command.empty()) return {std::nullopt, "no command given"};
  if (options.private_key && !takes_private_key_file(options.command)) {
    return {std::nullopt, "a key is never taken from the command line: use --key-file, the prompt or standard input"};
  }
  if (std::optional<std::string> misplaced = misplaced_option(options)) return {std::nullopt, *misplaced};
  return {options, ""};
}

}  // namespace mites::cli
