// The benchmarks' files live in folders of their own under $TMPDIR, removed
// with everything in them when the benchmark program ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace mites::bench {

// A new, empty folder named prefix-XXXXXX; the program ends if none can be made.
inline std::string bench_folder(const char* prefix) {
  struct Folders {
    std::mutex mutex;
    std::vector<std::string> made;
    ~Folders() {
      std::error_code ignored;
      for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
    }
  };
  static Folders folders;
  std::string folder = (std::filesystem::temp_directory_path() / prefix).string().append("-XXXXXX");
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  const std::lock_guard lock(folders.mutex);
  folders.made.push_back(folder);
  return folder;
}

}  // namespace mites::bench
