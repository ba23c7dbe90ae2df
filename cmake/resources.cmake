# Embedded resources: files compressed with zlib at build time and compiled into the engine.
# The CMYK colour profile comes from Debian's scribus-data (see bitmap/profiles/README.md).
# Without the profile an empty resource is generated and CMYK falls back to the formulas.

set(TESSALY_CMYK_PROFILE "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc"
    CACHE FILEPATH "CMYK ICC profile embedded into the engine")
set(TESSALY_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TESSALY_GENERATED_DIR})
set(TESSALY_CMYK_PROFILE_CPP ${TESSALY_GENERATED_DIR}/cmyk_profile_data.cpp)

if(EXISTS ${TESSALY_CMYK_PROFILE})
  add_executable(tessaly_embed_resource ${CMAKE_SOURCE_DIR}/cmake/embed_resource.cpp)
  target_link_libraries(tessaly_embed_resource PRIVATE ZLIB::ZLIB)
  add_custom_command(
    OUTPUT ${TESSALY_CMYK_PROFILE_CPP}
    COMMAND tessaly_embed_resource ${TESSALY_CMYK_PROFILE} ${TESSALY_CMYK_PROFILE_CPP}
            kCMYKProfileZ
    DEPENDS tessaly_embed_resource ${TESSALY_CMYK_PROFILE}
    COMMENT "Embedding the CMYK colour profile"
    VERBATIM)
else()
  message(WARNING "CMYK profile ${TESSALY_CMYK_PROFILE} not found: CMYK uses the formulas")
  file(WRITE ${TESSALY_CMYK_PROFILE_CPP}
    "#include <cstddef>\nnamespace tessaly::resources {\n"
    "extern const unsigned char kCMYKProfileZ[];\nconst unsigned char kCMYKProfileZ[] = {0};\n"
    "extern const std::size_t kCMYKProfileZSize = 0;\n"
    "extern const std::size_t kCMYKProfileZRawSize = 0;\n}\n")
endif()
target_sources(tessaly_bitmap PRIVATE ${TESSALY_CMYK_PROFILE_CPP})
