#pragma once

/** The first argument that makes the benchmark program run one editor in a
    window as a child process of a benchmark, instead of the benchmarks. */
inline constexpr const char* editorWindowChildFlag = "--editor-window-child";

/** The child's work: argv holds the flag, the GUI scale in percent, the
    redraws per second and the seconds to watch the message thread. Prints
    one line of results; @returns the process's exit code. */
int runEditorWindowChild (int argc, char** argv);
