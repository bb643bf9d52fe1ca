#pragma once
// Cairo (through pixman) as the rasteriser of the shapes, for the benchmark's comparison with
// the game's own (AGG). fast picks CAIRO_ANTIALIAS_FAST instead of the default.

#include <memory>

#include "engine/sdl/PolygonFill.h"

namespace ovl {

std::unique_ptr<PolygonFill> MakeCairoPolygonFill(bool fast);

}  // namespace ovl
