#pragma once
// A scratch working directory for the front end's mission loader: mission files written by the
// mission writer (or any bytes) under "data/levels", where the loader's "data\levels\..." names
// find them. The old working directory comes back when the folder goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "missionwriter.h"

namespace test_support {

class MissionFolder {
 public:
  explicit MissionFolder(const std::string& tag) {
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    const std::filesystem::path base = tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
    dir_ = base / ("missions_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data" / "levels");
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) old_ = cwd;
    EXPECT_EQ(::chdir(dir_.c_str()), 0);
  }
  ~MissionFolder() {
    if (!old_.empty()) {
      EXPECT_EQ(::chdir(old_.c_str()), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  MissionFolder(const MissionFolder&) = delete;
  MissionFolder& operator=(const MissionFolder&) = delete;

  // Any bytes under data/levels by a file name such as "mission3G.dsm".
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(dir_ / "data" / "levels" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The writer's tiny mission holding that mission number, as "mission<file><suffix>.dsm".
  void writeMission(int32_t file, int8_t number, const std::string& suffix = "") const {
    toollib::MissionWriter m = toollib::tinyMission();
    m.missionNumber = number;
    write("mission" + std::to_string(file) + suffix + ".dsm", m.file());
  }
  void remove(const std::string& name) const { std::filesystem::remove(dir_ / "data" / "levels" / name); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_;
};

}  // namespace test_support
