// Finds a project's compound file backwards from its marker, and reads the project.
#include "vba/locate/LocateProject.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vba/ByteReader.h"
#include "vba/EFormatError.h"
#include "vba/cfb/Layout.h"

namespace vba {
namespace {

// The entry's name begins with "_" (5F 00), the two bytes before the marker.
constexpr std::uint64_t NameBeforeMarker = 2;
// Candidates whose signature is there but whose directory does not hold the entry (compound
// files embedded in others, or bytes that only look like one) are tried up to this many.
constexpr int MostCandidates = 16;
// The backward search reads this many bytes at a time.
constexpr std::size_t SearchChunk = std::size_t{1} << 20U;

std::string Number(std::uint64_t value) { return std::to_string(value); }

// The header's sector size; none when it is not one of the format's two.
std::optional<std::uint64_t> SectorSize(const ByteReader& header) {
  ByteReader field = header.Child(cfb::SectorShiftAt, 2, "sector shift");
  const std::uint16_t sectorShift = field.U16();
  if (sectorShift != 9 && sectorShift != 12) {
    return std::nullopt;
  }
  return std::uint64_t{1} << sectorShift;
}

std::uint32_t U32At(const ByteReader& bytes, std::uint64_t offset) {
  return bytes.Child(offset, 4, "sector number").U32();
}

// The most bytes a compound file with this header can span: a sector number beyond what its
// FAT sectors can map names no sector.
std::uint64_t ExtentBound(const ByteReader& header, std::uint64_t sectorSize) {
  const std::uint64_t fatSectors = U32At(header, cfb::FatSectorsAt);
  return sectorSize * (1 + fatSectors * (sectorSize / 4));
}

// How far a compound file whose header is `header`, beginning at `start`, extends: past its last
// sector in use, as its FAT marks them (FAT and DIFAT sectors included), read no further than
// ProjectReadLimit bytes from `start`. What a header's size fields claim can lie far beyond the
// bytes there are, and a stream cannot be read past its end without waiting for a writer that may
// never close it. None when no FAT sector can be read.
std::optional<std::uint64_t> Extent(ProjectBytes& bytes, std::uint64_t start,
                                    const ByteReader& header, std::uint64_t sectorSize) {
  const std::uint64_t entriesPerSector = sectorSize / 4;
  // Sectors past this one begin beyond what is read.
  const std::uint64_t sectorsWithin = ProjectReadLimit / sectorSize - 1;
  const std::uint64_t fatSectors = std::min<std::uint64_t>(
      U32At(header, cfb::FatSectorsAt), (sectorsWithin + entriesPerSector - 1) / entriesPerSector);

  std::uint64_t sectorsUsed = 0;  // one past the highest sector in use
  const auto use = [&sectorsUsed](std::uint64_t sector) {
    sectorsUsed = std::max(sectorsUsed, sector + 1);
  };
  // The FAT's sectors: the first 109 listed in the header, the others in the DIFAT's chain.
  std::vector<std::uint32_t> fat;
  ByteReader listed = header.Child(cfb::HeaderDifatAt, 4 * cfb::HeaderDifatEntries, "DIFAT");
  while (!listed.AtEnd() && fat.size() < fatSectors) {
    fat.push_back(listed.U32());
  }
  std::uint32_t difat = U32At(header, cfb::FirstDifatSectorAt);
  std::uint64_t difatLeft = U32At(header, cfb::DifatSectorsAt);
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
    ByteReader numbers(difatSector, "DIFAT sector");
    for (std::uint64_t index = 0; index + 1 < entriesPerSector && fat.size() < fatSectors;
         ++index) {
      fat.push_back(numbers.U32());
    }
    difat = U32At(numbers, 4 * (entriesPerSector - 1));
  }

  bool anyRead = false;
  for (std::uint64_t index = 0; index < fat.size(); ++index) {
    const std::uint32_t sector = fat[index];
    if (sector > cfb::LastSectorNumber || sector >= sectorsWithin) {
      continue;
    }
    use(sector);
    const std::span<const unsigned char> view =
        bytes.View(start + (sector + std::uint64_t{1}) * sectorSize, sectorSize);
    if (view.size() < sectorSize) {
      continue;
    }
    anyRead = true;
    const ByteReader entries(view, "FAT sector");
    for (std::uint64_t entry = entriesPerSector; entry > 0; --entry) {
      if (U32At(entries, 4 * (entry - 1)) != cfb::FreeSector) {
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

FoundProject NotFound(std::string where, std::string problem) {
  FoundProject found;
  found.project.problem = problem;
  found.project.problems.push_back({ProblemKind::NotFound, std::move(where), std::move(problem)});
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
  constexpr std::uint64_t SignatureSize = cfb::Signature.size();
  std::vector<std::uint64_t> found;
  std::uint64_t highest = entry - cfb::HeaderSize;  // the next candidate to look at
  while (highest >= lowest && found.size() < MostCandidates) {
    // A chunk that ends with the signature's bytes at `highest`.
    const std::uint64_t chunkStart = std::max<std::uint64_t>(
        lowest, highest + SignatureSize >= SearchChunk ? highest + SignatureSize - SearchChunk : 0);
    const ByteReader chunk(
        bytes.View(chunkStart, static_cast<std::size_t>(highest + SignatureSize - chunkStart)),
        "search chunk");
    std::uint64_t candidate = highest;
    for (; candidate >= chunkStart && found.size() < MostCandidates; candidate -= cfb::EntrySize) {
      if (std::ranges::equal(chunk.Within(candidate - chunkStart, SignatureSize), cfb::Signature)) {
        found.push_back(candidate);
      }
      if (candidate < cfb::EntrySize) {
        return found;
      }
    }
    highest = candidate;
  }
  return found;
}

// Reads the project of the compound file at `start` when its directory holds the marker's entry
// at `entry`. None when it does not: `refusal` then says why where a header was there to read.
std::optional<FoundProject> TryCandidate(ProjectBytes& bytes, std::uint64_t start,
                                         std::uint64_t entry, std::optional<std::string>& refusal) {
  std::vector<unsigned char> headerBytes;
  {
    const std::span<const unsigned char> view = bytes.View(start, cfb::HeaderSize);
    if (view.size() < cfb::HeaderSize) {
      return std::nullopt;
    }
    headerBytes.assign(view.begin(), view.end());
  }
  const ByteReader header(headerBytes, "compound file header");
  const std::optional<std::uint64_t> sectorSize = SectorSize(header);
  if (!sectorSize) {
    return std::nullopt;
  }
  const std::uint64_t bound = ExtentBound(header, *sectorSize);
  const std::uint64_t needed = entry - start + cfb::EntrySize;
  // Only as far as the FAT marks sectors in use. A header whose FAT is too small to reach the
  // entry is damaged, or not this entry's: its bytes are read as far as the limit all the same,
  // and the directory decides.
  const std::optional<std::uint64_t> extent = Extent(bytes, start, header, *sectorSize);
  std::uint64_t length = ProjectReadLimit;
  if (extent && *extent >= needed) {
    length = *extent;
  } else if (bound >= needed) {
    length = std::min<std::uint64_t>(bound, ProjectReadLimit);
  }
  const std::span<const unsigned char> compoundFile =
      bytes.View(start, static_cast<std::size_t>(length));
  ProjectAt read = ReadProjectAt(compoundFile, entry - start);
  if (compoundFile.size() < needed || !read.entryFound) {
    refusal = read.project.problem.value_or("");
    return std::nullopt;
  }
  FoundProject found;
  found.offset = start;
  found.size = compoundFile.size();
  found.project = std::move(read.project);
  if (found.project.problem && bound > ProjectReadLimit &&
      compoundFile.size() == ProjectReadLimit) {
    constexpr const char* Cut = "only the first 64 MiB of the compound file were read";
    *found.project.problem += std::string(" (") + Cut + ")";
    found.project.problems.push_back({ProblemKind::LimitReached, "offset " + Number(start), Cut});
  }
  return found;
}

}  // namespace

std::span<const unsigned char> CompoundFileBytes(ProjectBytes& bytes, const FoundProject& found) {
  if (!found.offset || found.size == 0) {
    return {};
  }
  return bytes.View(*found.offset, static_cast<std::size_t>(found.size));
}

FoundProject LocateProject(ProjectBytes& bytes, const MarkerPlace& marker) {
  const std::string where = "offset " + Number(marker.offset);
  if (marker.offset < NameBeforeMarker + cfb::HeaderSize) {
    return NotFound(where, NoCompoundFileProblem(marker.drawingVersion));
  }
  const std::uint64_t entry = marker.offset - NameBeforeMarker;
  if (entry < bytes.First()) {
    return NotFound(where, "the bytes before the marker were not kept");
  }
  const std::span<const unsigned char> name = bytes.View(entry, NameBeforeMarker);
  if (name.size() < NameBeforeMarker || name[0] != '_' || name[1] != 0) {
    return NotFound(where, "the marker is not the name of a _VBA_PROJECT entry");
  }
  const std::uint64_t lowest = std::max(
      bytes.First(), entry > ProjectReadLimit ? entry - ProjectReadLimit : std::uint64_t{0});
  // The nearest compound file whose directory does not hold the entry: where none does, it is
  // most likely the project's own, damaged.
  std::optional<std::pair<std::uint64_t, std::string>> nearestRefused;
  for (const std::uint64_t start : Candidates(bytes, entry, lowest)) {
    std::optional<std::string> refusal;
    if (auto found = TryCandidate(bytes, start, entry, refusal)) {
      return std::move(*found);
    }
    if (!nearestRefused && refusal) {
      nearestRefused.emplace(start, std::move(*refusal));
    }
  }
  if (nearestRefused) {
    const auto& [start, why] = *nearestRefused;
    return NotFound("offset " + Number(start),
                    "the compound file at offset " + Number(start) +
                        " does not hold the _VBA_PROJECT entry in its directory" +
                        (why.empty() ? std::string{} : ": " + why));
  }
  std::string problem = NoCompoundFileProblem(marker.drawingVersion);
  if (lowest > 0) {
    problem += lowest == bytes.First() ? " among the bytes the stream kept" : " within 64 MiB";
  }
  return NotFound(where, problem);
}

}  // namespace vba
