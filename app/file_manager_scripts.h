// The GNOME file manager reads no installed actions, only each user's own
// scripts folder: `jumping-mites --install-file-manager-scripts` writes one
// small script per command there, in a folder "Jumping Mites" that its
// Scripts menu shows as a submenu.
#pragma once

#include <string>

namespace mites {

// The scripts folder of the user whose environment this is:
// $XDG_DATA_HOME/nautilus/scripts, or ~/.local/share/nautilus/scripts when
// XDG_DATA_HOME is unset or not an absolute path. Empty when HOME is unset too.
std::string file_manager_scripts_folder();

// Writes the scripts "Encipher", "Decipher", "Hash", "Check", "Sign" and
// "Verify" into folder/Jumping Mites (made where missing), each running this
// program with its command option on the selected files; scripts written
// before are replaced, nothing else in the folder is touched. Returns the folder of the
// scripts, or empty with error set to one line saying why.
std::string install_file_manager_scripts(const std::string& folder, std::string& error);

}  // namespace mites
