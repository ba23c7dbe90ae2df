// Build-time tool: compresses a file with zlib and writes it as a C++ byte array.
// Usage: embed_resource INPUT OUTPUT.cpp SYMBOL
// Defines SYMBOL (the compressed bytes), SYMBOL##Size (their count) and SYMBOL##RawSize (the
// size after inflating) in namespace tessaly::resources.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT.cpp SYMBOL\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed_resource: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> raw((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  uLongf packed_len = compressBound(raw.size());
  std::vector<unsigned char> packed(packed_len);
  if (compress2(packed.data(), &packed_len, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) {
    std::fprintf(stderr, "embed_resource: compression of %s failed\n", argv[1]);
    return 1;
  }
  packed.resize(packed_len);

  std::string text;
  text.reserve(packed.size() * 5 + 512);
  text += "// Generated from ";
  text += argv[1];
  text +=
      " by embed_resource; do not edit.\n#include <cstddef>\n\nnamespace tessaly::resources {\n";
  text += "extern const unsigned char " + std::string(argv[3]) + "[];\n";
  text += "const unsigned char " + std::string(argv[3]) + "[] = {\n";
  char buf[8];
  for (size_t i = 0; i < packed.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%u,", packed[i]);
    text += buf;
    if (i % 24 == 23) text += '\n';
  }
  text += "};\n";
  text += "extern const std::size_t " + std::string(argv[3]) +
          "Size = " + std::to_string(packed.size()) + ";\n";
  text += "extern const std::size_t " + std::string(argv[3]) +
          "RawSize = " + std::to_string(raw.size()) + ";\n";
  text += "}  // namespace tessaly::resources\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    std::fprintf(stderr, "embed_resource: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
