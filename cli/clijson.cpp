/*
 * Builds JSON text by appending to a string, with no tree in between. Each Add writes the
 * separator and escaped key through Key(), then its value, and returns the object so that calls
 * can be chained.
 */
#include "cli/clijson.h"

#include <cstdio>

namespace tessaly::cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // The unsigned type keeps bytes from 0x80 up out of the control-character branch; they are
  // copied unchanged, so UTF-8 text stays intact.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void JsonObject::Key(const std::string& key) {
  // An empty body means no member has been written yet. Keys are not compared, so adding one twice
  // writes it twice.
  if (!fBody.empty()) fBody += ",";
  fBody += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& value) {
  Key(key);
  fBody += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Add(const std::string& key, long long value) {
  Key(key);
  fBody += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Add(const std::string& key, bool value) {
  Key(key);
  fBody += value ? "true" : "false";
  return *this;
}

// The text goes in unescaped and unchecked, so it must be one complete JSON value.
JsonObject& JsonObject::AddRaw(const std::string& key, const std::string& json) {
  Key(key);
  fBody += json;
  return *this;
}

}  // namespace tessaly::cli
