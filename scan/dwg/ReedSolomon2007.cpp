// De-interleaves the Reed-Solomon codewords of a 2007 drawing's page; parity is not checked.
#include "ReedSolomon2007.h"

#include <limits>

std::optional<std::uint64_t> Codewords2007(std::uint64_t dataSize, std::size_t dataPerCodeword) {
  constexpr std::uint64_t Largest = std::numeric_limits<std::uint64_t>::max() / CodewordSize2007;
  if (dataSize > Largest) {
    return std::nullopt;
  }
  const std::uint64_t padded = (dataSize + 7) & ~std::uint64_t{7};
  return (padded + dataPerCodeword - 1) / dataPerCodeword;
}

std::vector<unsigned char> Deinterleave2007(std::span<const unsigned char> coded,
                                            std::size_t codewords, std::size_t dataPerCodeword) {
  // The last data byte read is at codewords * dataPerCodeword - 1: the parity may be cut off.
  if (codewords == 0 || coded.size() / codewords < dataPerCodeword) {
    return {};
  }
  std::vector<unsigned char> data(codewords * dataPerCodeword);
  // Byte j of codeword i is coded[i + j * codewords]; the parity bytes follow the data bytes.
  auto into = data.begin();
  for (std::size_t codeword = 0; codeword < codewords; ++codeword) {
    for (std::size_t byte = 0; byte < dataPerCodeword; ++byte) {
      *into++ = coded[codeword + byte * codewords];
    }
  }
  return data;
}
