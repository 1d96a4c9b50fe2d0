// One assertion that checks a failure's type, code and message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scan/EInOutError.h"

#define EXPECT_IN_OUT_ERROR(statement, expectedCode, expectedMessage)                         \
  do {                                                                                        \
    try {                                                                                     \
      statement;                                                                              \
      ADD_FAILURE() << #statement " raised nothing; expected EInOutError " << (expectedCode); \
    } catch (const EInOutError& error) {                                                      \
      EXPECT_EQ(error.ErrorCode(), (expectedCode)) << #statement;                             \
      EXPECT_EQ(std::string(error.what()), std::string(expectedMessage)) << #statement;       \
    }                                                                                         \
  } while (false)
