// Pieces of layer records shared by several kinds: shadow records, font records, point lists,
// shapes and the legacy ruler bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "layers/vklayersfile.h"
#include "layers/vkxLayers.h"

namespace tessaly::layersfile {

// Field gates of the records.
constexpr int32_t kVerTag = 7001;
constexpr int32_t kVerLegacyRulerLine = 7004;
constexpr int32_t kVerAutoSize = 8000;  // polyline AutoSize, text WordWrap and legacy ruler
constexpr int32_t kVerFillOpacity = 8003;
constexpr int32_t kVerBorderRotate = 8002;
constexpr int32_t kVerDoublePoints = 8006;  // also text RichText
constexpr int32_t kVerFlip = 9000;
constexpr int32_t kVerInnerGlow = 9010;
constexpr int32_t kVerTextOffsets = 9025;
constexpr int32_t kVerUrl = 10000;  // also the text styling block and the new gradient code
constexpr int32_t kVerHint = 10100;
constexpr int32_t kVerRuler = 10101;  // also double shadow offsets, no more legacy ruler bytes
constexpr int32_t kVerSweepAngle = 10210;
constexpr int32_t kVerScaleLockByte = 10310;
constexpr int32_t kVerScaleLocking = 11310;
constexpr int32_t kVerModifiedDate = 11450;
constexpr int32_t kVerLineStyle = 12200;
constexpr int32_t kVerNamedShapes = 13000;  // shape ordinals above 99 stored as they are
constexpr int32_t kVerAutoCurving = 13100;
constexpr int32_t kVerPointFormats = 13500;
constexpr int32_t kVerMaxWidth = 13600;

constexpr int kPointSize = 16;        // X, Y as doubles
constexpr int kLegacyPointSize = 8;   // X, Y as int32 (below 8006)
constexpr int kPointFormatSize = 48;  // one point-format record
constexpr int kMagnifySize = 24;      // TVkLayerMagnification as laid out in memory

// Setters only store values while a record is read; the previous state comes back on every way
// out.
class UpdatingScope {
 public:
  explicit UpdatingScope(bool& flag) : fFlag(flag), fWas(flag) { fFlag = true; }
  ~UpdatingScope() { fFlag = fWas; }

 private:
  bool& fFlag;
  bool fWas;
};

void WriteShadow(TVkLayersWriter& w, const TVkVSoftShadow& s, bool doubles);
void ReadShadow(TVkLayersReader& r, TVkVSoftShadow& s, bool doubles);
void WriteFont(TVkLayersWriter& w, const TVkLayerFont& f);
void ReadFont(TVkLayersReader& r, TVkLayerFont& f);
// A shape ordinal as the record's version stores it.
void WriteShape(TVkLayersWriter& w, TVkShape s, int32_t version);
TVkShape ReadShape(TVkLayersReader& r);
// Points and, with formats given and from 13500 on, the formatting flag and records.
void WritePoints(TVkLayersWriter& w, int32_t version, const std::vector<TVkDPoint>& pts,
                 bool formattingActive, const std::vector<TVkPointFormat>* formats);
// Reads a point list; formats null: the list carries no formatting. The count is checked
// against the bytes of the record before anything is allocated.
void ReadPoints(TVkLayersReader& r, int32_t version, std::vector<TVkDPoint>& pts,
                bool* formattingActive, std::vector<TVkPointFormat>* formats);
// The legacy ruler bytes of old line and text records.
void ReadLegacyRuler(TVkLayersReader& r, TVkRulerMode& mode, TVkUnits& units);

}  // namespace tessaly::layersfile
