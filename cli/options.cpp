#include "cli/options.h"

#include <charconv>

#include "cli/option_table.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

// The count of -j/--jobs: a whole number of at least 1, nothing else.
std::optional<unsigned> parse_jobs(const std::string& text) {
  unsigned jobs = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, jobs);
  if (text.empty() || error != std::errc{} || stop != end || jobs == 0) return std::nullopt;
  return jobs;
}

// Sets what option stands for, with its value where it takes one; error
// says why the value is not one.
void apply(const OptionSpec& option, const std::string& value, Options& options, std::string& error) {
  switch (option.sets) {
    case OptionSpec::Sets::flag:
      options.*option.flag = true;
      break;
    case OptionSpec::Sets::text:
      options.*option.text = value;
      break;
    case OptionSpec::Sets::jobs:
      if (std::optional<unsigned> jobs = parse_jobs(value)) {
        options.jobs = *jobs;
      } else {
        error = filled(tr("the number of jobs must be a whole number of at least 1, not \"%s\""), {value});
      }
      break;
    case OptionSpec::Sets::help:
      options.command = "help";
      break;
    case OptionSpec::Sets::version:
      options.command = "version";
      break;
  }
}

// True when arguments[i] is an option of the table: "--name", its short
// form, and for one that takes a value "--name VALUE", "--name=VALUE",
// "-s VALUE" or "-sVALUE". i then stands on the option's last argument, and
// error is set when its value is missing or not one.
bool table_option(const std::vector<std::string>& arguments, std::size_t& i, Options& options, std::string& error) {
  const std::string& argument = arguments[i];
  for (const OptionSpec& option : option_table()) {
    const bool takes_value = option.sets == OptionSpec::Sets::text || option.sets == OptionSpec::Sets::jobs;
    const bool named = argument == option.name || (!option.short_name.empty() && argument == option.short_name);
    std::string value;
    if (named && takes_value) {
      if (i + 1 == arguments.size()) {
        error = argument + " " + tr(option.missing);
        return true;
      }
      value = arguments[++i];
    } else if (!named && takes_value && argument.starts_with(std::string(option.name) + "=")) {
      value = argument.substr(option.name.size() + 1);
    } else if (!named && takes_value && !option.short_name.empty() && argument.starts_with(option.short_name)) {
      value = argument.substr(option.short_name.size());
    } else if (!named) {
      continue;
    }
    apply(option, value, options, error);
    return true;
  }
  return false;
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
      {"--new-key-file", options.new_key_file.has_value(), false},
      {"--no-passphrase", options.no_passphrase, false},
      {"--out-dir", options.out_dir.has_value(), false},
  };
  for (const Given& given : key_options) {
    if (given.present && !given.taken) {
      return filled(tr("%s is an option of the public-key commands only"), {given.flag});
    }
  }
  const Given file_options[] = {
      {"--remove", options.remove_source, enciphering || deciphering},
      {"--seal", options.seal, enciphering},
      {"--sign", options.signing_key.has_value(), enciphering},
      {"--ignore-seal", options.ignore_seal, deciphering},
      {"--status", options.status, command == "check"},
      // the cipher key, or the passphrase of the key that signs enciphered files
      {"--key-fd", options.key_fd.has_value(), enciphering || deciphering || command == "hide" || command == "unhide"},
      {"-o", options.output.has_value(), enciphering || deciphering || command == "hash"},
      {"--from", options.signer_key.has_value(), deciphering},
      {"--to", options.recipient_key.has_value(), false},
      {"--id", options.id.has_value(), false},
      {"--name", options.name.has_value(), false},
      {"--bits", options.bits.has_value(), false},
  };
  for (const Given& given : file_options) {
    if (given.present && !given.taken) return filled(tr("%s is not an option of %s"), {given.flag, command});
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
    } else if (std::string error; table_option(arguments, i, options, error)) {
      if (!error.empty()) return {std::nullopt, error};
    } else {
      return {std::nullopt, filled(tr("unknown option %s"), {argument})};
    }
  }
  if (options.command.empty()) return {std::nullopt, tr("no command given")};
  if (options.private_key && !takes_private_key_file(options.command)) {
    return {std::nullopt,
            tr("a key is never taken from the command line: use --key-file, the prompt or standard input")};
  }
  if (std::optional<std::string> misplaced = misplaced_option(options)) return {std::nullopt, *misplaced};
  return {options, ""};
}

}  // namespace mites::cli
