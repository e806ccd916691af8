// Timings of the scan engine on the inputs of bench-inputs: match over a 4 MiB tool output, and the
// trace walk of a game folder (every name walked and matched, as the mods/versions probe does), each
// also split into its parts.
// Usage: velmora-bench TEXT_FILE TREE_FOLDER [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "scan/match.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace {

std::string textFile;
std::string treeFolder;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One call of match over the whole text, in live mode (all 66 keywords count).
void matchText(benchmark::State& state) {
    const std::string text = readFile(textFile);
    std::size_t findings = 0;
    const emitFn emit = [&](const std::string&) { ++findings; };
    for (auto _ : state) {
        findings = 0;
        match(text, emit, false);
        benchmark::DoNotOptimize(findings);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(matchText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lower-casing that match does first, on its own.
void lowerCase(benchmark::State& state) {
    const std::string text = readFile(textFile);
    for (auto _ : state) benchmark::DoNotOptimize(lowerText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(lowerCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk of mods/ and versions/ with match on the base name of every entry read without an error.
void traceWalk(benchmark::State& state) {
    std::size_t entries = 0;
    std::size_t findings = 0;
    for (auto _ : state) {
        std::set<std::string> found;
        const emitFn emit = [&](const std::string& finding) { found.insert(finding); };
        entries = 0;
        for (const char* folder : {"mods", "versions"}) {
            walkTree(joinPath({treeFolder, folder}), [&](const walkEntry& entry) {
                if (entry.error) return;
                ++entries;
                match(baseName(entry.path), emit, false);
            });
        }
        findings = found.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(traceWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the trace walk on their own: the walk, and match of the names it gave.
std::vector<std::string> walkedNames() {
    std::vector<std::string> names;
    for (const char* folder : {"mods", "versions"}) {
        walkTree(joinPath({treeFolder, folder}), [&](const walkEntry& entry) {
            if (!entry.error) names.push_back(baseName(entry.path));
        });
    }
    return names;
}

void walkOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(walkedNames());
}
BENCHMARK(walkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void matchNames(benchmark::State& state) {
    const std::vector<std::string> names = walkedNames();
    std::size_t findings = 0;
    const emitFn emit = [&](const std::string&) { ++findings; };
    for (auto _ : state) {
        for (const std::string& name : names) match(name, emit, false);
    }
    benchmark::DoNotOptimize(findings);
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(matchNames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: velmora-bench TEXT_FILE TREE_FOLDER [benchmark flags]\n";
        return 2;
    }
    textFile = argv[1];
    treeFolder = argv[2];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
