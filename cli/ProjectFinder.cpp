// Finds a project's compound file backwards from its marker, and reads the project.
#include "cli/ProjectFinder.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::array<unsigned char, 8> CompoundFileSignature{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint64_t HeaderSize = 512;
constexpr std::uint64_t EntrySize = 128;
// The entry's name begins with "_" (5F 00), the two bytes before the marker.
constexpr std::uint64_t NameBeforeMarker = 2;
// Candidates whose signature is there but whose directory does not hold the entry (compound
// files embedded in others, or bytes that only look like one) are tried up to this many.
constexpr int MostCandidates = 16;
// The backward search reads this many bytes at a time.
constexpr std::size_t SearchChunk = std::size_t{1} << 20U;

std::uint32_t LittleEndian(std::span<const unsigned char> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int index = width - 1; index >= 0; --index) {
    value = value << 8U | bytes[at + static_cast<std::size_t>(index)];
  }
  return value;
}

// The most bytes a compound file with this header can span: a sector number beyond what its
// FAT sectors can map names no sector. None when the header's sector size is not one of the
// format's two.
std::optional<std::uint64_t> ExtentBound(std::span<const unsigned char> header) {
  const std::uint32_t sectorShift = LittleEndian(header, 0x1E, 2);
  if (sectorShift != 9 && sectorShift != 12) {
    return std::nullopt;
  }
  const std::uint64_t sectorSize = std::uint64_t{1} << sectorShift;
  const std::uint64_t fatSectors = LittleEndian(header, 0x2C, 4);
  return sectorSize * (1 + fatSectors * (sectorSize / 4));
}

// How far a compound file whose header is `header`, beginning at `start`, extends: past its last
// sector in use, as its FAT marks them (FAT and DIFAT sectors included), read no further than
// ProjectReadLimit bytes from `start`. What a header's size fields claim can lie far beyond the
// bytes there are, and a stream cannot be read past its end without waiting for a writer that may
// never close it. None when no FAT sector can be read.
std::optional<std::uint64_t> Extent(ProjectBytes& bytes, std::uint64_t start,
                                    const std::array<unsigned char, HeaderSize>& header) {
  constexpr std::uint32_t LastSectorNumber = 0xFFFFFFF9;  // above it: markers, no sector
  constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
  constexpr std::size_t HeaderFatEntries = 109;
  constexpr std::size_t HeaderFatAt = 0x4C;
  const std::uint32_t sectorShift = LittleEndian(header, 0x1E, 2);
  const std::uint64_t sectorSize = std::uint64_t{1} << sectorShift;
  const std::uint64_t entriesPerSector = sectorSize / 4;
  // Sectors past this one begin beyond what is read.
  const std::uint64_t sectorsWithin = ProjectReadLimit / sectorSize - 1;
  const std::uint64_t fatSectors = std::min<std::uint64_t>(
      LittleEndian(header, 0x2C, 4), (sectorsWithin + entriesPerSector - 1) / entriesPerSector);

  std::uint64_t sectorsUsed = 0;  // one past the highest sector in use
  const auto use = [&sectorsUsed](std::uint64_t sector) {
    sectorsUsed = std::max(sectorsUsed, sector + 1);
  };
  // The FAT's sectors: the first 109 listed in the header, the others in the DIFAT's chain.
  std::vector<std::uint32_t> fat;
  for (std::size_t index = 0; index < HeaderFatEntries && fat.size() < fatSectors; ++index) {
    fat.push_back(LittleEndian(header, HeaderFatAt + 4 * index, 4));
  }
  std::uint32_t difat = LittleEndian(header, 0x44, 4);
  std::uint64_t difatLeft = LittleEndian(header, 0x48, 4);
  std::vector<unsigned char> difatSector;
  while (fat.size() < fatSectors && difatLeft > 0 && difat < sectorsWithin) {
    --difatLeft;
    use(difat);
    const std::span<const unsigned char> view =
        bytes.View(start + (difat + std::uint64_t{1}) * sectorSize, sectorSize);
    if (view.size() < sectorSize) {
      break;
    }
    difatSector.assign(view.begin(), view.end());
    for (std::uint64_t index = 0; index + 1 < entriesPerSector && fat.size() < fatSectors;
         ++index) {
      fat.push_back(LittleEndian(difatSector, 4 * index, 4));
    }
    difat = LittleEndian(difatSector, 4 * (entriesPerSector - 1), 4);
  }

  bool anyRead = false;
  for (std::uint64_t index = 0; index < fat.size(); ++index) {
    const std::uint32_t sector = fat[index];
    if (sector > LastSectorNumber || sector >= sectorsWithin) {
      continue;
    }
    use(sector);
    const std::span<const unsigned char> entries =
        bytes.View(start + (sector + std::uint64_t{1}) * sectorSize, sectorSize);
    if (entries.size() < sectorSize) {
      continue;
    }
    anyRead = true;
    for (std::uint64_t entry = entriesPerSector; entry > 0; --entry) {
      if (LittleEndian(entries, 4 * (entry - 1), 4) != FreeSector) {
        use(index * entriesPerSector + entry - 1);
        break;
      }
    }
  }
  if (!anyRead) {
    return std::nullopt;
  }
  return std::min<std::uint64_t>((sectorsUsed + 1) * sectorSize, ProjectReadLimit);
}

FoundProject NotFound(std::string problem) {
  FoundProject found;
  found.project.problem = std::move(problem);
  return found;
}

std::string NoCompoundFileProblem(const std::optional<std::string>& drawingVersion) {
  std::string problem =
      "no compound file before the marker holds the _VBA_PROJECT entry in its directory";
  if (drawingVersion == "AC1015") {
    problem +=
        " (a drawing of the 2000 format stores the project inside an object, where it "
        "need not start on a byte boundary)";
  }
  return problem;
}

// The offsets at or below `entry` - 512 and at or above `lowest` that lie on the entry's grid of
// 128 bytes and hold the signature, nearest first; at most MostCandidates.
std::vector<std::uint64_t> Candidates(ProjectBytes& bytes, std::uint64_t entry,
                                      std::uint64_t lowest) {
  std::vector<std::uint64_t> found;
  std::uint64_t highest = entry - HeaderSize;  // the next candidate to look at
  while (highest >= lowest && found.size() < MostCandidates) {
    // A chunk that ends with the signature's bytes at `highest`.
    const std::uint64_t chunkStart =
        std::max<std::uint64_t>(lowest, highest + CompoundFileSignature.size() >= SearchChunk
                                            ? highest + CompoundFileSignature.size() - SearchChunk
                                            : 0);
    const std::span<const unsigned char> chunk = bytes.View(
        chunkStart, static_cast<std::size_t>(highest + CompoundFileSignature.size() - chunkStart));
    std::uint64_t candidate = highest;
    for (; candidate >= chunkStart && found.size() < MostCandidates; candidate -= EntrySize) {
      const std::uint64_t at = candidate - chunkStart;
      if (at + CompoundFileSignature.size() <= chunk.size() &&
          std::equal(CompoundFileSignature.begin(), CompoundFileSignature.end(),
                     chunk.begin() + static_cast<std::ptrdiff_t>(at))) {
        found.push_back(candidate);
      }
      if (candidate < EntrySize) {
        return found;
      }
    }
    highest = candidate;
  }
  return found;
}

}  // namespace

FoundProject FindProject(ProjectBytes& bytes, std::uint64_t markerOffset,
                         const std::optional<std::string>& drawingVersion) {
  if (markerOffset < NameBeforeMarker + HeaderSize) {
    return NotFound(NoCompoundFileProblem(drawingVersion));
  }
  const std::uint64_t entry = markerOffset - NameBeforeMarker;
  if (entry < bytes.First()) {
    return NotFound("the bytes before the marker were not kept");
  }
  const std::span<const unsigned char> name = bytes.View(entry, NameBeforeMarker);
  if (name.size() < NameBeforeMarker || name[0] != '_' || name[1] != 0) {
    return NotFound("the marker is not the name of a _VBA_PROJECT entry");
  }
  const std::uint64_t lowest = std::max(
      bytes.First(), entry > ProjectReadLimit ? entry - ProjectReadLimit : std::uint64_t{0});
  // The nearest compound file whose directory does not hold the entry: where none does, it is
  // most likely the project's own, damaged.
  std::optional<std::pair<std::uint64_t, std::string>> nearestRefused;
  for (const std::uint64_t start : Candidates(bytes, entry, lowest)) {
    std::array<unsigned char, HeaderSize> header{};
    {
      const std::span<const unsigned char> view = bytes.View(start, HeaderSize);
      if (view.size() < HeaderSize) {
        continue;
      }
      std::copy(view.begin(), view.end(), header.begin());
    }
    const std::optional<std::uint64_t> bound = ExtentBound(header);
    const std::uint64_t needed = entry - start + EntrySize;
    if (!bound) {
      continue;
    }
    // Only as far as the FAT marks sectors in use. A header whose FAT is too small to reach the
    // entry is damaged, or not this entry's: its bytes are read as far as the limit all the same,
    // and the directory decides.
    const std::optional<std::uint64_t> extent = Extent(bytes, start, header);
    std::uint64_t length = ProjectReadLimit;
    if (extent && *extent >= needed) {
      length = *extent;
    } else if (*bound >= needed) {
      length = std::min<std::uint64_t>(*bound, ProjectReadLimit);
    }
    const std::span<const unsigned char> compoundFile =
        bytes.View(start, static_cast<std::size_t>(length));
    if (compoundFile.size() < needed || !vba::DirectoryHasEntryAt(compoundFile, entry - start)) {
      if (!nearestRefused) {
        const vba::Project attempt = vba::ReadProject(compoundFile, entry - start);
        nearestRefused.emplace(start, attempt.problem.value_or(""));
      }
      continue;
    }
    FoundProject found;
    found.offset = start;
    found.project = vba::ReadProject(compoundFile, entry - start);
    if (found.project.problem && *bound > ProjectReadLimit &&
        compoundFile.size() == ProjectReadLimit) {
      *found.project.problem += " (only the first 64 MiB of the compound file were read)";
    }
    return found;
  }
  if (nearestRefused) {
    const auto& [start, why] = *nearestRefused;
    return NotFound("the compound file at offset " + std::to_string(start) +
                    " does not hold the _VBA_PROJECT entry in its directory" +
                    (why.empty() ? std::string{} : ": " + why));
  }
  std::string problem = NoCompoundFileProblem(drawingVersion);
  if (lowest > 0) {
    problem += lowest == bytes.First() ? " among the bytes the stream kept" : " within 64 MiB";
  }
  return NotFound(problem);
}
