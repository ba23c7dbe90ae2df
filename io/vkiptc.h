// IPTC records in a JPEG APP13 marker: "Photoshop 3.0\0", then image resources ("8BIM", id,
// padded Pascal name, size, padded data); resource 0x0404 holds the IPTC-IIM data sets
// (0x1C, record, data set number, length, value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/ioparams.h"

namespace tessaly {

constexpr char kPhotoshopIdentifier[] = "Photoshop 3.0";  // with its zero byte: 14 bytes
constexpr uint16_t kIptcResourceId = 0x0404;

// The data sets of the IPTC resource of an APP13 body; False when the body is not a Photoshop
// resource block or holds no IPTC resource. Every length is checked against the block.
bool ParseIptcApp13(const uint8_t* data, size_t size, std::vector<TIPTCItem>& items);

// An APP13 body holding items as its IPTC resource, keeping the other resources of original
// (an APP13 body or empty). Empty when items is empty and original has no other resource.
std::vector<uint8_t> EncodeIptcApp13(const std::vector<TIPTCItem>& items,
                                     const std::vector<uint8_t>& original);

}  // namespace tessaly
