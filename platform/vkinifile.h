// INI files with Windows semantics: sections and keys compared without regard to case,
// sections kept in the order they were first written, values read back as written. Every
// write goes to the file at once (through a temporary file renamed over it).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessaly {

class TIniFile {
 public:
  // Reads FileName when it exists; a missing file is an empty one.
  explicit TIniFile(std::string FileName);

  const std::string& FileName() const { return fFileName; }
  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Key) const;
  std::string ReadString(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;
  // Default when the key is missing or does not hold a decimal integer.
  int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
  // Answer whether the file could be written.
  bool WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  bool WriteInteger(const std::string& Section, const std::string& Key, int Value);
  bool EraseSection(const std::string& Section);
  // Adds an empty section at the end when there is none of that name.
  bool AddSection(const std::string& Section);
  // Section names in file order.
  std::vector<std::string> Sections() const;

 private:
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
  };
  const Section* Find(const std::string& name) const;
  bool Save() const;
  std::string fFileName;
  std::vector<Section> fSections;
};

}  // namespace tessaly
