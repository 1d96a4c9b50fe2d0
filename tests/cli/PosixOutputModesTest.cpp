// Names that only POSIX systems can hold, printed byte for byte.
#include "VbascanFixture.h"

namespace {

using PosixOutputModesTest = VbascanTest;

TEST_F(PosixOutputModesTest, CzechAndNonUtf8NamesArePrintedByteForByte) {
  const std::string czech = "výkres – přízemí.dwg";
  const std::string latin2 = "v\xfdkres.dwg";  // ISO 8859-2, not valid UTF-8
  Write(czech, BytesWithMarker(10, 10));
  Write(latin2, CleanBytes(10));
  const ProcessResult run = Run({"--no-summary", czech, latin2});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output, czech + ": macros\n" + latin2 + ": clean\n") << run.Describe();
}

}  // namespace
