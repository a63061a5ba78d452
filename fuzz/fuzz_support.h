// What the fuzz targets share: a private scratch folder for the files they
// hand to the program, and a check that stops the run on a broken promise.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

// A broken invariant is a finding: stop with a message libFuzzer keeps.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A fresh folder, removed at exit, in memory where the system offers one:
// every save syncs its file, which on a disk would slow each run down to a
// few dozen a second. The name is never destroyed, so the exit handler can
// still use it.
inline const std::string& scratchFolder() {
  static const std::string* folder = [] {
    std::error_code ec;
    const std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                      : std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "s3dfuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
    auto* kept = new std::string(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
    });
    return kept;
  }();
  return *folder;
}

// Replaces the file with exactly these bytes.
inline void writeWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot open the scratch file");
  require(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
  require(std::fclose(f) == 0, "cannot close the scratch file");
}

}  // namespace fuzzsupport
