// Finds a project's compound file: in a drawing's project section, assembled from its pages, or
// backwards from each copy of its marker; and reads the project.
#include "vba/locate/LocateProject.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/Marker.h"
#include "scan/dwg/DamagedDrawing.h"
#include "scan/dwg/FileHeader2004.h"
#include "scan/dwg/Pages2004.h"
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
// The backward search, and the forward search for further copies of the marker, read this many
// bytes at a time.
constexpr std::size_t SearchChunk = std::size_t{1} << 20U;
// Further copies of the marker tried after the first, at most.
constexpr int MostFurtherMarkers = 64;
// What finding may read beyond the file's size (for a stream, beyond what it may hold: the bytes
// it keeps and a compound file after them).
constexpr std::uint64_t FindingReadExtra = std::uint64_t{64} << 20U;
// The section that holds a drawing's project, and the bytes before its compound file.
constexpr std::string_view ProjectSection = "AcDb:VBAProject";
constexpr std::uint64_t SectionPrefix = 16;

// Raised when finding has read FindingReadLimit bytes.
struct FindingBoundReached {};

// The bytes finding reads, counted against FindingReadLimit.
class CountedBytes final : public ProjectBytes {
 public:
  CountedBytes(ProjectBytes& bytes, std::uint64_t limit) : bytes_(bytes), limit_(limit) {}

  [[nodiscard]] std::uint64_t First() const override { return bytes_.First(); }
  std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) override {
    if (read_ > limit_) {
      throw FindingBoundReached{};
    }
    const std::span<const unsigned char> view = bytes_.View(offset, length);
    read_ += view.size();
    return view;
  }
  os::ByteSource* File() override { return bytes_.File(); }
  [[nodiscard]] std::uint64_t End() const override { return bytes_.End(); }

 private:
  ProjectBytes& bytes_;
  std::uint64_t limit_;
  std::uint64_t read_ = 0;
};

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

constexpr std::string_view NoCompoundFile =
    "no compound file before the marker holds the _VBA_PROJECT entry in its directory";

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
    // The marker may be a copy that an earlier save left in a sector now free: the directory's
    // own _VBA_PROJECT entry then names the project.
    read = ReadProjectAt(compoundFile, std::nullopt);
    if (!read.entryFound) {
      return std::nullopt;
    }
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

// Where the marker's copies were looked for, and what the nearest compound file that refused one
// said.
struct Search {
  std::set<std::uint64_t> tried;  // the compound files parsed, by their first byte
  std::optional<std::pair<std::uint64_t, std::string>> nearestRefused;
  std::uint64_t lowest = 0;  // the lowest offset the first marker's candidates were looked for at
};

// The project of the compound file that holds the entry of the marker at `markerOffset`, or whose
// directory holds a project at all, nearest first; none when no candidate does.
std::optional<FoundProject> AtMarker(ProjectBytes& bytes, std::uint64_t markerOffset,
                                     Search& search, bool first) {
  const std::uint64_t entry = markerOffset - NameBeforeMarker;
  const std::uint64_t lowest = std::max(
      bytes.First(), entry > ProjectReadLimit ? entry - ProjectReadLimit : std::uint64_t{0});
  if (first) {
    search.lowest = lowest;
  }
  for (const std::uint64_t start : Candidates(bytes, entry, lowest)) {
    if (!search.tried.insert(start).second) {
      continue;  // parsed for an earlier copy of the marker, and its directory holds no project
    }
    std::optional<std::string> refusal;
    if (auto found = TryCandidate(bytes, start, entry, refusal)) {
      return found;
    }
    if (!search.nearestRefused && refusal) {
      search.nearestRefused.emplace(start, std::move(*refusal));
    }
  }
  return std::nullopt;
}

// Whether the marker at `offset` is the name of an entry: "_" before it, and room for a header.
bool NamesAnEntry(ProjectBytes& bytes, std::uint64_t offset) {
  if (offset < NameBeforeMarker + cfb::HeaderSize || offset - NameBeforeMarker < bytes.First()) {
    return false;
  }
  const std::span<const unsigned char> name =
      bytes.View(offset - NameBeforeMarker, NameBeforeMarker);
  return name.size() == NameBeforeMarker && name[0] == '_' && name[1] == 0;
}

// The project found from the copies of the marker after the first, in the order they lie; none
// when none gives one. In a stream only the bytes it has read, and at most the ProjectReadLimit
// after the first copy, are searched: what a stream reads on is kept in memory, and may wait for
// a writer.
std::optional<FoundProject> AtFurtherMarkers(ProjectBytes& bytes, std::uint64_t firstOffset,
                                             Search& search) {
  const ProjectMarker marker;
  const std::uint64_t end =
      std::min(bytes.File() != nullptr ? UINT64_MAX : firstOffset + ProjectReadLimit, bytes.End());
  std::uint64_t from = std::max(firstOffset + 1, bytes.First());
  int tried = 0;
  std::vector<unsigned char> chunk;
  while (from < end && tried < MostFurtherMarkers) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(SearchChunk, end - from));
    {
      const std::span<const unsigned char> view = bytes.View(from, wanted);
      chunk.assign(view.begin(), view.end());
    }
    std::vector<std::uint64_t> copies;
    for (auto at = chunk.begin();;) {
      at = std::search(at, chunk.end(), marker.begin(), marker.end());
      if (at == chunk.end()) {
        break;
      }
      copies.push_back(from + static_cast<std::uint64_t>(at - chunk.begin()));
      ++at;
    }
    for (const std::uint64_t copy : copies) {
      if (tried == MostFurtherMarkers) {
        break;
      }
      if (!NamesAnEntry(bytes, copy)) {
        continue;
      }
      ++tried;
      if (auto found = AtMarker(bytes, copy, search, false)) {
        return found;
      }
    }
    if (chunk.size() < wanted || chunk.size() < marker.size()) {
      break;  // the end of the bytes
    }
    // The next chunk overlaps this one by all but a byte of a marker.
    from += chunk.size() - (marker.size() - 1);
  }
  return std::nullopt;
}

// The project from the copies of the marker, the first at `marker.offset`.
FoundProject FromMarkers(ProjectBytes& bytes, const MarkerPlace& marker) {
  const std::string where = "offset " + Number(marker.offset);
  Search search;
  const bool named = NamesAnEntry(bytes, marker.offset);
  if (named) {
    if (auto found = AtMarker(bytes, marker.offset, search, true)) {
      return std::move(*found);
    }
  }
  if (auto found = AtFurtherMarkers(bytes, marker.offset, search)) {
    return std::move(*found);
  }
  if (search.nearestRefused) {
    const auto& [start, why] = *search.nearestRefused;
    return NotFound("offset " + Number(start),
                    "the compound file at offset " + Number(start) +
                        " does not hold the _VBA_PROJECT entry in its directory" +
                        (why.empty() ? std::string{} : ": " + why));
  }
  if (!named && search.tried.empty()) {
    if (marker.offset < NameBeforeMarker + cfb::HeaderSize) {
      return NotFound(where, std::string(NoCompoundFile));
    }
    if (marker.offset - NameBeforeMarker < bytes.First()) {
      return NotFound(where, "the bytes before the marker were not kept");
    }
    return NotFound(where, "the marker is not the name of a _VBA_PROJECT entry");
  }
  std::string problem(NoCompoundFile);
  if (search.lowest > 0) {
    problem +=
        search.lowest == bytes.First() ? " among the bytes the stream kept" : " within 64 MiB";
  }
  return NotFound(where, problem);
}

// The project of the drawing's project section, read through its page map; none when the section
// map lists no such section. Raises dwg::EDamagedDrawing where the pages, the maps or the section
// are not as the format lays them out.
std::optional<FoundProject> FromSection(os::ByteSource& file) {
  const std::optional<dwg::Section2004> section =
      dwg::ReadSection2004(file, ProjectSection, ProjectReadLimit + SectionPrefix);
  if (!section) {
    return std::nullopt;
  }
  const std::span<const unsigned char> data(section->data);
  const std::uint64_t sectionAt = section->pieces.empty() ? 0 : section->pieces.front().fileOffset;
  if (data.size() < SectionPrefix + cfb::HeaderSize ||
      !std::ranges::equal(data.subspan(SectionPrefix, cfb::Signature.size()), cfb::Signature)) {
    throw dwg::EDamagedDrawing("the section " + std::string(ProjectSection) +
                                   " holds no compound file after its 16-byte prefix",
                               sectionAt);
  }
  const std::uint64_t offset = section->FileOffsetOf(SectionPrefix).value_or(sectionAt);
  ProjectAt read = ReadProjectAt(data.subspan(SectionPrefix), std::nullopt);
  if (!read.entryFound) {
    // The pages are sound; the compound file they hold is not.
    const std::string why = read.project.problem.value_or("");
    return NotFound("offset " + Number(offset),
                    "the compound file at offset " + Number(offset) +
                        " does not hold the _VBA_PROJECT entry in its directory" +
                        (why.empty() ? std::string{} : ": " + why));
  }
  FoundProject found;
  found.offset = offset;
  const std::span<const unsigned char> compoundFile = data.subspan(SectionPrefix);
  found.size = compoundFile.size();
  // Its bytes lie in pages with headers between them: kept as assembled, for callers that
  // write the project out as it is stored.
  found.assembled =
      std::make_shared<const std::vector<unsigned char>>(compoundFile.begin(), compoundFile.end());
  found.project = std::move(read.project);
  return found;
}

}  // namespace

std::span<const unsigned char> CompoundFileBytes(ProjectBytes& bytes, const FoundProject& found) {
  if (!found.offset || found.size == 0) {
    return {};
  }
  if (found.assembled) {
    return *found.assembled;
  }
  return bytes.View(*found.offset, static_cast<std::size_t>(found.size));
}

std::uint64_t FindingReadLimit(std::optional<std::uint64_t> size) {
  return size.value_or(StreamKeptBytes + ProjectReadLimit) + FindingReadExtra;
}

FoundProject LocateProject(ProjectBytes& bytes, const MarkerPlace& marker) {
  std::optional<FoundProject> found;
  std::optional<Problem> damage;
  os::ByteSource* file = bytes.File();
  if (file != nullptr && marker.drawingVersion && dwg::HasPagesOf2004(*marker.drawingVersion)) {
    try {
      found = FromSection(*file);
    } catch (const dwg::EDamagedDrawing& damaged) {
      damage = Problem{ProblemKind::DamagedDrawing, "offset " + Number(damaged.At()),
                       std::string("the drawing's pages are damaged: ") + damaged.what() +
                           "; the project was looked for in the bytes around the marker"};
    }
  }
  if (!found) {
    CountedBytes counted(bytes,
                         FindingReadLimit(file != nullptr ? file->CurrentSize() : std::nullopt));
    try {
      found = FromMarkers(counted, marker);
    } catch (const FindingBoundReached&) {
      found = NotFound("offset " + Number(marker.offset),
                       "finding the project read as many bytes as the file holds and 64 MiB, "
                       "and stopped");
      found->project.problems.front().kind = ProblemKind::LimitReached;
    }
  }
  if (damage) {
    found->project.problems.insert(found->project.problems.begin(), *damage);
    found->project.problem = damage->message;
  }
  if (found->offset && marker.projectSectionAddress) {
    found->orphaned = *marker.projectSectionAddress == 0;
  }
  return std::move(*found);
}

}  // namespace vba
