// The one entry point of the benchmark program; every benchmarks/*.cpp adds
// its own cases to it. Benchmarks that need a fresh process run this program
// again as a child, with a flag that picks the child's work.
#include "benchmarks/EditorWindowBenchmark.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], editorWindowChildFlag) == 0)
        return runEditorWindowChild (argc, argv);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
