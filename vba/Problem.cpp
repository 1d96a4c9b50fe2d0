// The names of the kinds of problems.
#include "vba/Problem.h"

#include <array>
#include <cstddef>

namespace vba {
namespace {

// In the order of ProblemKind.
constexpr std::array<std::string_view, 13> KindNames = {"damaged compound file",
                                                        "damaged dir stream",
                                                        "damaged PROJECT stream",
                                                        "damaged source",
                                                        "damaged drawing",
                                                        "limit reached",
                                                        "not found",
                                                        "unknown code page",
                                                        "not text",
                                                        "ambiguous name",
                                                        "out of memory",
                                                        "read failed",
                                                        "damaged container"};
static_assert(KindNames.size() == static_cast<std::size_t>(ProblemKind::DamagedContainer) + 1);

}  // namespace

std::string_view KindName(ProblemKind kind) { return KindNames.at(static_cast<std::size_t>(kind)); }

}  // namespace vba
