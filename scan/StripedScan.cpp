// The striped scan of a large file: stripes of blocks on several threads, the first event wins.
#include "StripedScan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "BlockReader.h"
#include "Marker.h"
#include "MarkerSearch.h"

namespace {

constexpr std::uint64_t NoBlock = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t Overlap = VbaProjectMarker.size() - 1;

// What one thread met first: a marker or a failure in block `block`, or nothing.
struct StripeOutcome {
  std::uint64_t block = NoBlock;
  std::uint64_t markerOffset = 0;
  std::exception_ptr failure;
  std::uint64_t failureOffset = 0;  // the byte that could not be read, with `failure`
};

// Lowers `first` to `block` unless it is lower already.
void LowerTo(std::atomic<std::uint64_t>& first, std::uint64_t block) {
  std::uint64_t seen = first.load();
  while (block < seen && !first.compare_exchange_weak(seen, block)) {
  }
}

}  // namespace

std::optional<std::uint64_t> ScanStriped(os::ByteSource& file, std::uint64_t size,
                                         std::size_t blockSize,
                                         std::span<const AlignedBlock> buffers,
                                         FirstBytes& firstBytes, std::uint64_t& failedAt) {
  const std::size_t stripes = buffers.size();
  const std::uint64_t blockCount = (size + blockSize - 1) / blockSize;
  // The lowest block in which any thread met a marker or a failure; blocks past it are not read.
  std::atomic<std::uint64_t> firstEvent{NoBlock};
  std::vector<StripeOutcome> outcomes(stripes);

  // Scans one block of a stripe; returns whether it met a marker or a failure.
  const auto scanBlock = [&](std::size_t stripe, std::uint64_t block) {
    StripeOutcome& outcome = outcomes[stripe];
    const AlignedBlock& buffer = buffers[stripe];
    const std::uint64_t start = block * blockSize;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockSize + Overlap, size - start));
    std::uint64_t readUpTo = start;
    try {
      const std::size_t got = file.ReadAt(start, std::span(buffer.Data(), wanted));
      readUpTo = start + got;
      if (block == 0) {
        firstBytes.Keep(0, std::span<const unsigned char>(buffer.Data(), got));
      }
      // Bytes that came before a failure are searched first: a marker wholly in them wins. Only a
      // marker that starts in this block is this block's; the next one finds the rest.
      const std::size_t found = FindMarker(std::span<const unsigned char>(buffer.Data(), got));
      if (found != NoMarker && found < blockSize) {
        outcome.markerOffset = start + found;
      } else if (got < std::min(wanted, blockSize)) {
        // The read stopped inside this block's own bytes. Past them, in the bytes read only to
        // finish a marker, a failure is the next block's to meet, after its own bytes before it.
        RaiseShortReadFailure(file, start + got, std::span(buffer.Data(), wanted));
      } else {
        return false;
      }
    } catch (...) {
      outcome.failure = std::current_exception();
      outcome.failureOffset = readUpTo;
    }
    outcome.block = block;
    LowerTo(firstEvent, block);
    return true;
  };
  const auto scanStripe = [&](std::size_t stripe, std::uint64_t firstBlock) {
    for (std::uint64_t block = firstBlock; block < blockCount && block < firstEvent.load();
         block += stripes) {
      if (scanBlock(stripe, block)) {
        return;
      }
    }
  };

  // The first block comes before any thread starts: a marker near the start needs none.
  if (!scanBlock(0, 0)) {
    std::vector<std::jthread> threads;
    std::size_t started = 1;
    try {
      for (; started < stripes; ++started) {
        threads.emplace_back(scanStripe, started, started);
      }
    } catch (const std::system_error&) {
      // No thread to be had: the stripes that did not start are scanned here after the first.
    }
    scanStripe(0, stripes);
    for (std::size_t stripe = started; stripe < stripes; ++stripe) {
      scanStripe(stripe, stripe);
    }
  }

  // Every block before the first event has been scanned clean, so that event is the answer.
  for (const StripeOutcome& outcome : outcomes) {
    if (outcome.block != NoBlock && outcome.block == firstEvent.load()) {
      if (outcome.failure) {
        failedAt = outcome.failureOffset;
        std::rethrow_exception(outcome.failure);
      }
      return outcome.markerOffset;
    }
  }
  return std::nullopt;
}
