// Loading a property list of one large dictionary, as preferences or permission answers are
// loaded: 1, 4 and 16 MB files (16 MB is just under the reader's 16 MiB limit), written the
// way the system writes them. The time per byte stays the same as the file grows: loading is
// linear in the file's size (a reader that inserted keys by scanning the ones before would
// take four times as long per byte for each fourfold size).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "foundation/property_list.hpp"

namespace {

// A dictionary of keys "key_00000001"… with short text values, in the system's XML layout,
// filled up to `bytes`.
std::string dictionaryXml(std::size_t bytes) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    const std::string end = "</dict>\n</plist>\n";
    char entry[96];
    for (long key = 0;; ++key) {
        const int length = std::snprintf(entry, sizeof entry,
                                         "\t<key>key_%08ld</key>\n\t<string>value of key %ld</string>\n", key, key);
        if (xml.size() + static_cast<std::size_t>(length) + end.size() > bytes) break;
        xml.append(entry, static_cast<std::size_t>(length));
    }
    return xml + end;
}

void PropertyListLoadDictionary(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
    const auto file = std::filesystem::temp_directory_path() /
                      ("quimbel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bytes) + ".plist");
    std::ofstream(file, std::ios::binary) << dictionaryXml(bytes);
    std::size_t keys = 0;
    for (auto _ : state) {
        auto value = foundation::readPropertyList(file);
        if (!value || !value->dictionary()) {
            state.SkipWithError("the file did not load");
            break;
        }
        keys = value->dictionary()->size();
        benchmark::DoNotOptimize(value);
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(bytes) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(PropertyListLoadDictionary)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
