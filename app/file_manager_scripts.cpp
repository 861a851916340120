/*
 * Installs six small shell scripts that let the GNOME file manager run this program's commands on
 * the files the user has selected. file_manager_scripts_folder picks the per-user scripts folder
 * from XDG_DATA_HOME, or from HOME if that is not usable. install_file_manager_scripts makes the
 * "Jumping Mites" folder there and writes one script per entry of scripts, in the array's order.
 * Each script's text comes from script_text. A failure is reported through the error argument with
 * an empty return.
 */
#include "app/file_manager_scripts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace mites {

namespace {

namespace fs = std::filesystem;

struct Script {
  const char* name;
  const char* option;
};

// Each name serves both as the script's file name and as the verb in its comment line.
constexpr Script scripts[] = {{"Encipher", "--encipher"},
                              {"Decipher", "--decipher"},
                              {"Hash", "--hash"},
                              {"Check", "--check"},
                              {"Sign", "--sign"},
                              {"Verify", "--verify"}};

// The file manager starts a script in the folder shown, with the selected
// files' names as its arguments; "--" keeps a name starting with "-" a file.
std::string script_text(const Script& script) {
  return std::string("#!/bin/sh\n"
                     "# Jumping Mites: ")
      .append(script.name)
      .append(" the selected files (written by jumping-mites --install-file-manager-scripts).\n")
      .append("exec jumping-mites ")
      .append(script.option)
      .append(" -- \"$@\"\n");
}

bool write_script(const fs::path& path, const std::string& text, std::string& error) {
  {
    // trunc overwrites a script left by an earlier install. binary keeps the "\n" line ends
    // exactly as written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test makes a failed final flush count as a write failure too.
    out.close();
    if (!out) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  std::error_code code;
  // Mode 0755: the owner may read, write and run the script; group and others may read and run it.
  // Without the execute bits the script could not be run.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                  code);
  if (code) error = path.string() + ": " + code.message();
  return !code;
}

}  // namespace

std::string file_manager_scripts_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME falls through to HOME.
  if (data_home != nullptr && fs::path(data_home).is_absolute()) {
    return (fs::path(data_home) / "nautilus" / "scripts").string();
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return (fs::path(home) / ".local" / "share" / "nautilus" / "scripts").string();
}

std::string install_file_manager_scripts(const std::string& folder, std::string& error) {
  const fs::path target = fs::path(folder) / "Jumping Mites";
  std::error_code code;
  // Succeeds with no error code when the folder already exists.
  fs::create_directories(target, code);
  if (code) {
    error = target.string() + ": " + code.message();
    return {};
  }
  for (const Script& script : scripts) {
    // Stops at the first script that fails. Scripts written before it stay in place, and error
    // holds write_script's line.
    if (!write_script(target / script.name, script_text(script), error)) return {};
  }
  return target.string();
}

}  // namespace mites
