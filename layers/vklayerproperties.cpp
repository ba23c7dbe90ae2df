/*
 * Turns "Name=Value" text into setter calls on a layer. A line is split at its first equals sign,
 * the key is lowered and looked up in a table, and the setter found there converts the value
 * before it touches the layer. Text that does not convert, and a key not in the table, end in an
 * EVkException. Lines are applied one by one with no rollback, so those before a bad line stay in
 * effect.
 */
#include "layers/vklayerproperties.h"

#include <cctype>
#include <charconv>
#include <functional>

#include "bitmap/vkglobals.h"

namespace tessaly {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Never returns, which is why ToBool can end with this call and no return value.
[[noreturn]] void BadValue(const std::string& key, const std::string& value) {
  throw EVkException("Invalid value for layer property " + key + ": " + value);
}

bool ToBool(const std::string& key, const std::string& v) {
  const std::string l = Lower(v);
  if (l == "true" || l == "1") return true;
  if (l == "false" || l == "0") return false;
  BadValue(key, v);
}

// Accepts the signed and the unsigned 32-bit range, so that a colour with its top bit set fits:
// $FFFFFFFF parses as 4294967295 and is stored as -1.
int32_t ToInt(const std::string& key, const std::string& v) {
  // Colours may be written as $BBGGRR.
  const bool hex = !v.empty() && v[0] == '$';
  int64_t out = 0;
  const char* first = v.data() + (hex ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, v.data() + v.size(), out, hex ? 16 : 10);
  // The end check refuses trailing text such as "12px"; an empty value or a lone $ fails in
  // from_chars itself.
  if (ec != std::errc() || end != v.data() + v.size() || out < INT32_MIN || out > UINT32_MAX)
    BadValue(key, v);
  return static_cast<int32_t>(static_cast<uint32_t>(out));
}

// from_chars ignores the locale, so the decimal separator is a point on every system.
double ToDouble(const std::string& key, const std::string& v) {
  double out = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size()) BadValue(key, v);
  return out;
}

using Setter = std::function<void(TVkLayer&, const std::string&, const std::string&)>;

// Built once, on the first call. Names must be in lower case here, because the lookup compares
// them with a lowered key.
const std::vector<std::pair<const char*, Setter>>& Setters() {
  static const std::vector<std::pair<const char*, Setter>> table = {
      {"name", [](TVkLayer& l, auto&, const std::string& v) { l.SetName(v); }},
      {"hint", [](TVkLayer& l, auto&, const std::string& v) { l.SetHint(v); }},
      {"url", [](TVkLayer& l, auto&, const std::string& v) { l.SetURL(v); }},
      {"visible", [](TVkLayer& l, auto& k, auto& v) { l.SetVisible(ToBool(k, v)); }},
      {"visiblebox", [](TVkLayer& l, auto& k, auto& v) { l.SetVisibleBox(ToBool(k, v)); }},
      {"selectable", [](TVkLayer& l, auto& k, auto& v) { l.SetSelectable(ToBool(k, v)); }},
      {"locked", [](TVkLayer& l, auto& k, auto& v) { l.SetLocked(ToBool(k, v)); }},
      {"cropped", [](TVkLayer& l, auto& k, auto& v) { l.SetCropped(ToBool(k, v)); }},
      {"antialias", [](TVkLayer& l, auto& k, auto& v) { l.SetAntiAlias(ToBool(k, v)); }},
      {"aspectratiolocked",
       [](TVkLayer& l, auto& k, auto& v) { l.SetAspectRatioLocked(ToBool(k, v)); }},
      {"transparency", [](TVkLayer& l, auto& k, auto& v) { l.SetTransparency(ToInt(k, v)); }},
      {"opacity", [](TVkLayer& l, auto& k, auto& v) { l.SetOpacity(ToDouble(k, v)); }},
      {"fillopacity", [](TVkLayer& l, auto& k, auto& v) { l.SetFillOpacity(ToDouble(k, v)); }},
      {"rotate", [](TVkLayer& l, auto& k, auto& v) { l.SetRotate(ToDouble(k, v)); }},
      {"bordercolor", [](TVkLayer& l, auto& k, auto& v) { l.SetBorderColor(ToInt(k, v)); }},
      {"borderwidth", [](TVkLayer& l, auto& k, auto& v) { l.SetBorderWidth(ToInt(k, v)); }},
      {"fillcolor", [](TVkLayer& l, auto& k, auto& v) { l.SetFillColor(ToInt(k, v)); }},
      {"fillcolor2", [](TVkLayer& l, auto& k, auto& v) { l.SetFillColor2(ToInt(k, v)); }},
      {"tag", [](TVkLayer& l, auto& k, auto& v) { l.SetTag(ToInt(k, v)); }},
      {"groupindex", [](TVkLayer& l, auto& k, auto& v) { l.SetGroupIndex(ToInt(k, v)); }},
      {"alphaedgefeathering",
       [](TVkLayer& l, auto& k, auto& v) { l.SetAlphaEdgeFeathering(ToInt(k, v)); }},
  };
  return table;
}

}  // namespace

void SetLayerProperty(TVkLayer& layer, const std::string& key, const std::string& value) {
  const std::string k = Lower(key);
  for (const auto& [name, setter] : Setters()) {
    if (k == name) {
      // The key goes on as the caller spelled it, so an error message shows that spelling.
      setter(layer, key, value);
      return;
    }
  }
  throw EVkException("Unknown layer property: " + key);
}

void ApplyLayerProperties(TVkLayer& layer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Only the first equals sign splits, so "url=a?b=c" gives the value "a?b=c". Blanks are not
    // trimmed: "Name =x" looks for a key with a trailing space and fails.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (line.empty()) continue;
      throw EVkException("Invalid layer property line: " + line);
    }
    SetLayerProperty(layer, line.substr(0, eq), line.substr(eq + 1));
  }
}

}  // namespace tessaly
