// The records of a --json run, each line read back with a JSON parser.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "VbascanFixture.h"

inline std::vector<nlohmann::json> ParsedLines(const ProcessResult& run) {
  std::vector<nlohmann::json> records;
  for (const std::string& line : Pieces(run.output)) {
    records.push_back(nlohmann::json::parse(line));
  }
  return records;
}
