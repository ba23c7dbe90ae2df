// TIniFile: Windows semantics (case-insensitive names, sections in first-written order,
// erasing), and the file as another program reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/vkinifile.h"

using namespace tessaly;

TEST(IniFile, WritesSectionsInFirstWrittenOrderAndReadsWithoutCase) {
  const auto path = std::filesystem::temp_directory_path() / "tessaly_ini_test.ini";
  std::filesystem::remove(path);
  {
    TIniFile ini(path.string());
    EXPECT_EQ(ini.ReadInteger("Window", "State", 7), 7);  // missing file, missing key
    ini.WriteString("MRF", "1", "/a/b.png");
    ini.WriteInteger("Window", "Left", 10);
    ini.WriteString("Default", "Path", "/users/x/Desktop/");
    ini.WriteInteger("window", "LEFT", 12);  // same key, other case
    ini.WriteString("Window", "Top", "abc");
  }
  TIniFile again(path.string());
  EXPECT_EQ(again.Sections(), (std::vector<std::string>{"MRF", "Window", "Default"}));
  EXPECT_EQ(again.ReadInteger("WINDOW", "left", 0), 12);
  EXPECT_EQ(again.ReadInteger("Window", "Top", 5), 5);  // not a number
  EXPECT_EQ(again.ReadString("mrf", "1", ""), "/a/b.png");
  again.EraseSection("MRF");
  again.AddSection("Window");               // already there: nothing changes
  again.WriteString("MRF", "1", "/c.png");  // erased sections come back at the end
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "[Window]\nLeft=12\nTop=abc\n\n[Default]\nPath=/users/x/Desktop/\n\n[MRF]\n1=/c.png\n");
  std::filesystem::remove(path);
}
