// Any bytes as the settings file: the store opens (setting a damaged file aside) and works.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/store/SqliteStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  // The process id keeps fuzzing processes that run side by side out of each other's directory.
  static const fs::path dir = fs::temp_directory_path() / ("patrol-fuzz-store-" + std::to_string(getpid()));
  // Each input starts from an empty directory, so nothing an earlier input left there can affect
  // this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // The inner scope closes the stream, so the bytes are flushed before the store opens.
    std::ofstream f(dir / patrol::SqliteStore::kFileName, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  patrol::Log log;
  log.setEcho(false);
  patrol::SqliteStore store(dir.string(), &log);
  store.setInt("TotalEarning", store.getInt("TotalEarning") + 1);
  (void)store.all();
  return 0;
}
