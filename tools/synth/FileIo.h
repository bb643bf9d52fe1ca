#pragma once
// Whole-file reads and writes that report failures in words (a Result) instead of throwing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace ovl::synth {

// Writes beside the target and renames over it, so a failed write never leaves a half file.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

Result<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

}  // namespace ovl::synth
