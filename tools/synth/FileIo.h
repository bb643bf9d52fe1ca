#pragma once
// Whole-file reads and writes that report failures in words instead of throwing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovl::synth {

// Writes beside the target and renames over it, so a failed write never leaves a half file.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string& error);

}  // namespace ovl::synth
