// One-line JSON objects for the tool's --json output.
#pragma once

#include <string>

namespace tessaly::cli {

std::string JsonString(const std::string& text);

// Builds {"key":value,...} in insertion order.
class JsonObject {
 public:
  JsonObject& Add(const std::string& key, const std::string& value);
  JsonObject& Add(const std::string& key, const char* value) {
    return Add(key, std::string(value));
  }
  JsonObject& Add(const std::string& key, long long value);
  JsonObject& Add(const std::string& key, int value) {
    return Add(key, static_cast<long long>(value));
  }
  JsonObject& Add(const std::string& key, bool value);
  // A value that is already JSON (an array, say).
  JsonObject& AddRaw(const std::string& key, const std::string& json);
  std::string Text() const { return "{" + fBody + "}"; }

 private:
  void Key(const std::string& key);
  std::string fBody;
};

}  // namespace tessaly::cli
