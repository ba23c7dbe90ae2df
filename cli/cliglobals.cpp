/*
 * Turns one NAME=VALUE text into a call of the matching setter on the object VkGlobalSettings()
 * returns. A table pairs each known name with a function that parses the value, checks its range
 * and stores it. The parsers throw UsageError before the setter runs, so a refused value changes
 * nothing. The same table supplies the list of known names for the error message, so a new row is
 * enough to add a setting.
 */
#include "cli/cliglobals.h"

#include <strings.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>

#include "bitmap/vkglobals.h"
#include "cli/cliargs.h"

namespace tessaly::cli {

namespace {

// Accepts the text only if all of it is a decimal number within lo to hi, both included.
// from_chars takes no leading space or plus sign, an empty text sets ec, and so does a number
// beyond 64 bits.
int64_t ParseInt(const std::string& name, const std::string& v, int64_t lo, int64_t hi) {
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n < lo || n > hi)
    throw UsageError("--global " + name + " takes an integer from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not \"" + v + "\"");
  return n;
}

// Case does not matter, but "1" and "yes" are refused.
bool ParseBool(const std::string& name, const std::string& v) {
  if (strcasecmp(v.c_str(), "true") == 0) return true;
  if (strcasecmp(v.c_str(), "false") == 0) return false;
  throw UsageError("--global " + name + " takes true or false, not \"" + v + "\"");
}

// The position of a name here is the ordinal cast to TResampleFilter, so the order has to match
// that enumeration.
constexpr const char* kFilters[] = {
    "rfNone",      "rfTriangle", "rfHermite",   "rfBell",      "rfBSpline",
    "rfLanczos3",  "rfMitchell", "rfNearest",   "rfLinear",    "rfFastLinear",
    "rfBilinear",  "rfBicubic",  "rfProjectBW", "rfProjectWB", "rfWICNearestNeighbor",
    "rfWICLinear", "rfWICCubic", "rfWICFant",   "rfWICCubicHQ"};
constexpr int kFilterCount = sizeof(kFilters) / sizeof(kFilters[0]);

// Tries the names first, ignoring case, then reads the value as an ordinal: "rfbell" and "3" both
// give 3. With 19 names the highest ordinal is 18, and a misspelt name ends in ParseInt's integer
// message.
TResampleFilter ParseFilter(const std::string& name, const std::string& v) {
  for (int i = 0; i < kFilterCount; ++i)
    if (strcasecmp(v.c_str(), kFilters[i]) == 0) return static_cast<TResampleFilter>(i);
  return static_cast<TResampleFilter>(ParseInt(name, v, 0, kFilterCount - 1));
}

struct Setting {
  const char* name;
  std::function<void(const std::string& name, const std::string& value)> set;
};

constexpr int64_t kIntMax = std::numeric_limits<int>::max();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

TVkGlobalSettings& G() {
  return VkGlobalSettings();
}

// The limits given to ParseInt keep each int(...) cast free of loss, since none of those ranges
// goes beyond int. TempPath takes its text unchecked.
const Setting kSettings[] = {
    {"DefMinFileSize",
     [](auto& n, auto& v) { G().SetDefMinFileSize(ParseInt(n, v, -1, kInt64Max)); }},
    {"AutoFragmentBitmap", [](auto& n, auto& v) { G().SetAutoFragmentBitmap(ParseBool(n, v)); }},
    {"AutoLocateOnDisk", [](auto& n, auto& v) { G().SetAutoLocateOnDisk(ParseBool(n, v)); }},
    {"RedToGrayCoef", [](auto& n, auto& v) { G().SetRedToGrayCoef(int(ParseInt(n, v, 0, 100))); }},
    {"GreenToGrayCoef",
     [](auto& n, auto& v) { G().SetGreenToGrayCoef(int(ParseInt(n, v, 0, 100))); }},
    {"BlueToGrayCoef",
     [](auto& n, auto& v) { G().SetBlueToGrayCoef(int(ParseInt(n, v, 0, 100))); }},
    {"UseCMYKProfile", [](auto& n, auto& v) { G().SetUseCMYKProfile(ParseBool(n, v)); }},
    {"ColorReductionAlgorithm",
     [](auto& n, auto& v) { G().SetColorReductionAlgorithm(int(ParseInt(n, v, -1, 2))); }},
    {"ColorReductionQuality",
     [](auto& n, auto& v) { G().SetColorReductionQuality(int(ParseInt(n, v, -1, 100))); }},
    {"AutoSetBitDepth", [](auto& n, auto& v) { G().SetAutoSetBitDepth(ParseBool(n, v)); }},
    {"DefaultDPIX", [](auto& n, auto& v) { G().SetDefaultDPIX(int(ParseInt(n, v, 1, kIntMax))); }},
    {"DefaultDPIY", [](auto& n, auto& v) { G().SetDefaultDPIY(int(ParseInt(n, v, 1, kIntMax))); }},
    {"TempPath", [](auto&, auto& v) { G().SetTempPath(v); }},
    {"SystemColors", [](auto& n, auto& v) { G().SetSystemColors(ParseInt(n, v, 2, kInt64Max)); }},
    {"LayerShadowAlphaThreshold",
     [](auto& n, auto& v) { G().SetLayerShadowAlphaThreshold(int(ParseInt(n, v, 0, 255))); }},
    {"DefaultPreviewsZoomFilter",
     [](auto& n, auto& v) { G().SetDefaultPreviewsZoomFilter(ParseFilter(n, v)); }},
};

}  // namespace

std::string GlobalSettingNames() {
  std::string names;
  for (const Setting& s : kSettings) names += (names.empty() ? "" : ", ") + std::string(s.name);
  return names;
}

void ApplyGlobalSetting(const std::string& assignment) {
  // Only the first "=" splits, so "TempPath=/a=b" sets the value "/a=b". An empty name is refused
  // here, while an empty value is left to the setting's own parser.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0)
    throw UsageError("--global takes NAME=VALUE, not \"" + assignment + "\"");
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  // The table's spelling, not the user's, is passed on and so appears in any error about the
  // value.
  for (const Setting& s : kSettings)
    if (strcasecmp(name.c_str(), s.name) == 0) return s.set(s.name, value);
  throw UsageError("unknown global setting \"" + name + "\" (known: " + GlobalSettingNames() + ")");
}

}  // namespace tessaly::cli
