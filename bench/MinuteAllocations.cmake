# Runs the benchmark's minute of real play (drops, cuts and their flights, the growth, a miss, the
# continue declined, game over, a restart; the save and both replays written), without drawing
# or with every frame drawn (DRAWN=1), and fails unless the minute after the first round made no
# call into the C allocator and was really played.
#   cmake -DBENCH=path/to/ovalith_bench -DWORK=folder [-DDRAWN=1] -P MinuteAllocations.cmake
if(DRAWN)
  set(arg 1)
else()
  set(arg 0)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The benchmark keeps its game's files under the temporary folder: one of this run's own.
set(ENV{TMPDIR} "${WORK}")
execute_process(
  COMMAND "${BENCH}" "--benchmark_filter=^BM_MinuteOfRealPlay/${arg}" "--benchmark_format=json"
          "--benchmark_out=${WORK}/minute.json" "--benchmark_out_format=json"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the benchmark failed (${status}): ${errors}")
endif()
file(READ "${WORK}/minute.json" json)
string(JSON count LENGTH "${json}" benchmarks)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected the one minute of play, found ${count} benchmarks")
endif()
foreach(key mallocs_in_minute drops cuts restarts)
  string(JSON ${key} GET "${json}" benchmarks 0 ${key})
endforeach()
message(STATUS "minute of play: ${mallocs_in_minute} allocations, ${drops} drops, ${cuts} cuts, ${restarts} restarts")
if(drops LESS 30 OR cuts LESS 3 OR restarts LESS 1)
  message(FATAL_ERROR "the minute was not the play it should be: ${drops} drops, ${cuts} cuts, ${restarts} restarts")
endif()
if(NOT mallocs_in_minute EQUAL 0)
  message(FATAL_ERROR "a minute of real play called the C allocator ${mallocs_in_minute} times "
                      "(OVALITH_BENCH_ALLOC_TRACE=1 ovalith_bench --benchmark_filter=BM_MinuteOfRealPlay/${arg} shows where)")
endif()
file(REMOVE_RECURSE "${WORK}")
