// vanto_bench [--quick] [--only <part>]: every figure of the door and the indexer against its
// budget, with a reference measured in the same run, printed as one table. A full run fails when a
// figure misses its budget; a quick run only when a figure cannot be taken.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "bench/drawing_bench.h"
#include "bench/process_bench.h"
#include "bench/run_directory.h"
#include "bench/slow_line_bench.h"

int main(int argc, char** argv) {
  vanto::bench::BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      options.quick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      options.only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--only waiting|answer|drawing|line|start|memory|indexer]\n",
                   argv[0]);
      return 2;
    }
  }
  // A door that goes away under us must not end the bench.
  signal(SIGPIPE, SIG_IGN);
  const vanto::bench::RunDirectory run_directory;
  int benchmark_argc = 1;
  benchmark::Initialize(&benchmark_argc, argv);

#ifndef NDEBUG
  std::fprintf(stderr,
               "bench: this is not an optimised build; its figures are not the programs'\n");
#endif
  const vanto::bench::ProgramPaths programs{VANTO_BENCH_DOOR, VANTO_BENCH_INDEXER,
                                            VANTO_BENCH_WAITER};
  std::vector<vanto::bench::TableRow> drawing;
  if (vanto::bench::Wants(options, "drawing")) {
    std::fprintf(stderr, "bench: redraw passes in process...\n");
    drawing = vanto::bench::RunDrawingBenchmarks(options);
  }
  std::fprintf(stderr, "bench: the programs as processes...\n");
  vanto::bench::ProcessRows processes = vanto::bench::RunProcessBenchmarks(options, programs);

  std::vector<vanto::bench::TableRow> line;
  if (vanto::bench::Wants(options, "line")) {
    std::fprintf(stderr, "bench: a caller on a slow line...\n");
    line = vanto::bench::RunSlowLineBenchmarks(options, programs);
  }

  std::vector<vanto::bench::TableRow> rows;
  for (const auto* part : {&processes.waiting, &processes.answer, &drawing, &line, &processes.start,
                           &processes.memory, &processes.indexer})
    rows.insert(rows.end(), part->begin(), part->end());
  std::cout << vanto::bench::FormatTable(rows, options.quick);

  bool all_pass = true, all_measured = true;
  for (const auto& row : rows) {
    all_pass = all_pass && row.pass;
    all_measured = all_measured && row.measured.rfind("not measured", 0) != 0;
  }
  return (options.quick ? all_measured : all_pass) ? 0 : 1;
}
