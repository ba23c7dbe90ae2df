// UTF-8 <-> UTF-16LE at the boundary of file formats that store UTF-16.
#pragma once

#include <string>

namespace tessaly {

std::u16string Utf8ToUtf16(const std::string& s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace tessaly
