/*
 * Keeps an INI file in memory as an ordered list of sections, each with its ordered key and value
 * pairs. The constructor parses the file once; lookups then work on memory alone, and a change
 * edits the list and has Save write the whole of it out again. What others change in the file
 * after construction is therefore not seen and is replaced by the next write.
 */
#include "platform/vkinifile.h"

#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tessaly {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Carriage returns count as blanks, so files with CRLF line ends parse like those with LF.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

TIniFile::TIniFile(std::string FileName) : fFileName(std::move(FileName)) {
  std::ifstream in(fFileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    // Blank lines and comments are not stored, so Save writes the file without them.
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      fSections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || fSections.empty()) continue;
    // The key is trimmed, but the value keeps the blanks after the sign: "a = b" gives key "a" and
    // value " b".
    fSections.back().Values.emplace_back(Trim(line.substr(0, eq)), line.substr(eq + 1));
  }
}

const TIniFile::Section* TIniFile::Find(const std::string& name) const {
  // With duplicate names the first section wins, for reading and for WriteString alike.
  for (const auto& s : fSections)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

bool TIniFile::SectionExists(const std::string& Section) const {
  return Find(Section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Key) const {
  const auto* s = Find(Section);
  if (!s) return false;
  for (const auto& [k, v] : s->Values)
    if (SameText(k, Key)) return true;
  return false;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
  if (const auto* s = Find(Section))
    for (const auto& [k, v] : s->Values)
      if (SameText(k, Key)) return v;
  return Default;
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int Default) const {
  const std::string v = Trim(ReadString(Section, Key, ""));
  int n = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be a number in int range: "12" gives 12, while "12px", "+5" and an empty
  // text give Default.
  return ec == std::errc() && ptr == v.data() + v.size() && !v.empty() ? n : Default;
}

bool TIniFile::WriteString(const std::string& Section, const std::string& Key,
                           const std::string& Value) {
  auto* s = const_cast<TIniFile::Section*>(Find(Section));
  if (!s) {
    fSections.push_back({Section, {}});
    // push_back may move the sections, so the address is taken only afterwards.
    s = &fSections.back();
  }
  bool found = false;
  for (auto& [k, v] : s->Values)
    if (SameText(k, Key)) {
      v = Value;
      found = true;
      break;
    }
  if (!found) s->Values.emplace_back(Key, Value);
  return Save();
}

bool TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
  return WriteString(Section, Key, std::to_string(Value));
}

bool TIniFile::EraseSection(const std::string& Section) {
  const auto before = fSections.size();
  std::erase_if(fSections, [&](const auto& s) { return SameText(s.Name, Section); });
  // When no section matched, the file is left alone and the answer is true.
  return before == fSections.size() || Save();
}

bool TIniFile::AddSection(const std::string& Section) {
  if (Find(Section)) return true;
  fSections.push_back({Section, {}});
  return Save();
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  for (const auto& s : fSections) names.push_back(s.Name);
  return names;
}

bool TIniFile::Save() const {
  std::ostringstream out;
  for (size_t i = 0; i < fSections.size(); ++i) {
    if (i) out << "\n";
    out << "[" << fSections[i].Name << "]\n";
    for (const auto& [k, v] : fSections[i].Values) out << k << "=" << v << "\n";
  }
  const std::string text = out.str();
  // The process id keeps two processes from sharing a temporary file.
  const std::string temp = fFileName + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose writes out the last buffered bytes, so its result counts as much as that of fwrite.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), fFileName.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace tessaly
