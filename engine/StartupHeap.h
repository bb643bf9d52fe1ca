#pragma once
// The heap the game starts on. Building the scene and drawing the first frame take some 4 MiB of
// heap, which the C library would otherwise grow a page-sized step at a time, and the system
// would hand out a small page at a time, each a fault of its own.

namespace ovl {

// Call first thing in main, before the heap has been used for much. Where the C library and the
// system allow it, the heap grows in steps of several MiB, allocations of up to 2 MiB come from
// it rather than from a mapping of their own each, and the heap asks for 2 MiB pages (only a
// hint: without them the memory is the same, in small pages). Elsewhere it does nothing.
void PrepareStartupHeap();

}  // namespace ovl
