// Runs a statement that reaches parts of the engine still being built; while they answer
// "... is not available yet" the test is skipped with that message, any other error fails it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bitmap/vkglobals.h"

#define SKIP_WHILE_NOT_BUILT(statement)                                                \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
    } catch (const ::tessaly::EVkException& e) {                                       \
      if (std::string(e.what()).find("not available yet") == std::string::npos) throw; \
      GTEST_SKIP() << "waiting for: " << e.what();                                     \
    }                                                                                  \
  } while (0)
