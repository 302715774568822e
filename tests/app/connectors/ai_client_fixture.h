#pragma once
// A temporary home folder for the AI-assistant tests: HOME points at it, and the variables the
// assistants' paths read (USERPROFILE, APPDATA, XDG_CONFIG_HOME, LOCALAPPDATA) start unset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_home.h"

namespace pelnor::connectors_test {

class AiClientHome : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.path() / "home";
    std::filesystem::create_directories(home_);
    for (const char* name : {"USERPROFILE", "APPDATA", "XDG_CONFIG_HOME", "LOCALAPPDATA"}) env_.unset(name);
    env_.set("HOME", home_.string());
  }

  const std::filesystem::path& home() const { return home_; }

  static void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::TempDir dir_;
  testing::ScopedEnv env_;
  std::filesystem::path home_;
};

}  // namespace pelnor::connectors_test
