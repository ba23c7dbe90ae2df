// TIOParams fields by name, for tools that set parameters from text ("JPEG_Quality=90").
#pragma once

#include <string>
#include <vector>

#include "io/ioparams.h"

namespace tessaly {

// Sets the field Name (exact, else case-insensitive) from Value. Integers and reals in decimal;
// Booleans "true"/"false"; enumerations by value name or ordinal; colours as RRGGBB in hex;
// string lists with items separated by "|"; ICO_Sizes as "16x16,32x32" and ICO_BitCount as
// "32,8". False with Error set for an unknown field or a value that does not fit.
bool SetIOParamField(TIOParams& Params, const std::string& Name, const std::string& Value,
                     std::string& Error);

// The names SetIOParamField knows, in declaration order.
std::vector<std::string> IOParamFieldNames();

}  // namespace tessaly
