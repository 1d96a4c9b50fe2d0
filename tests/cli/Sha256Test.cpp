// SHA-256 against the test vectors of FIPS 180 and lengths around the padding's block edge, each
// fed whole and in pieces that end inside, at and after the 64-byte blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>

#include "cli/run/Sha256.h"

namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// The FIPS 180 examples, then messages whose padding fills a block exactly (55 bytes), needs a
// second block (56, 63), or starts one of its own (64); digests as sha256sum gives them.
const Vector Vectors[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"Bits896",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
     "nopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"MillionA", std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"A55", std::string(55, 'a'),
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"A56", std::string(56, 'a'),
     "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"A63", std::string(63, 'a'),
     "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {"A64", std::string(64, 'a'),
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"A119", std::string(119, 'a'),
     "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
    {"A120", std::string(120, 'a'),
     "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
};

// 0: the message in one piece.
constexpr std::size_t PieceSizes[] = {0, 1, 63, 64, 65, 1000};

class Sha256Test
    : public ::testing::TestWithParam<std::tuple<Vector, std::size_t, Sha256::Compression>> {};

TEST_P(Sha256Test, GivesTheDigestHoweverTheMessageIsCut) {
  const auto& [vector, pieceSize, compression] = GetParam();
  if (compression == Sha256::Compression::Fastest && !Sha256::HasShaInstructions()) {
    GTEST_SKIP() << "this processor has no SHA instructions";
  }
  const std::string& message = vector.message;
  const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(message.size(), 1) : pieceSize;
  Sha256 digest(compression);
  for (std::size_t at = 0; at < message.size(); at += step) {
    const std::size_t size = std::min(step, message.size() - at);
    digest.Update({reinterpret_cast<const unsigned char*>(message.data()) + at, size});
  }
  EXPECT_EQ(HexDigest(digest.Finish()), vector.digest);
}

// Each vector with each cut, in portable code and with the processor's SHA instructions.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    ::testing::Combine(::testing::ValuesIn(Vectors), ::testing::ValuesIn(PieceSizes),
                       ::testing::Values(Sha256::Compression::Portable,
                                         Sha256::Compression::Fastest)),
    [](const ::testing::TestParamInfo<Sha256Test::ParamType>& info) {
      const std::size_t pieceSize = std::get<1>(info.param);
      const bool portable = std::get<2>(info.param) == Sha256::Compression::Portable;
      return std::string{std::get<0>(info.param).name} + "_" +
             (pieceSize == 0 ? std::string{"Whole"} : "Pieces" + std::to_string(pieceSize)) +
             (portable ? "_Portable" : "_ShaInstructions");
    });

}  // namespace
