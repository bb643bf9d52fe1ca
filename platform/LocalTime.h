#pragma once
// The current UTC time as "2026-12-23T08:31:09Z", for the files the local services keep.

#include <string>

namespace ovl {

std::string UtcTimestamp();

}  // namespace ovl
