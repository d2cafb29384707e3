// bench_profile.cpp - reading one key from a 1 MB control.ini: the
// platform's profile call with its cache emptied, the same file parsed by
// inih, and repeated reads of the unchanged file through the cache.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench_support.h"
#include "platform/src/kernel/environment.h"

namespace {

constexpr size_t kFileBytes = 1 << 20;
constexpr const char* kIni = "control.ini";
constexpr const char* kSection = "ScreenSaver";
constexpr const char* kKey = "Password";
constexpr const char* kValue = "SCRAMBLED";
constexpr int kKeysPerSection = 24;

// Sections of settings of other programs, like a control.ini that has
// grown over years, with the wanted key in the last section.
std::string BigControlIni() {
    std::string text;
    text.reserve(kFileBytes + 4096);
    for (int s = 0; text.size() < kFileBytes; ++s) {
        text += "[Program Settings " + std::to_string(s) + "]\r\n";
        for (int k = 0; k < kKeysPerSection; ++k)
            text += "Setting" + std::to_string(k) + "=value " + std::to_string(s * kKeysPerSection + k) + "\r\n";
        text += "; a comment line between sections\r\n\r\n";
    }
    text += std::string("[") + kSection + "]\r\n" + kKey + "=" + kValue + "\r\n";
    return text;
}

// The Windows directory of these benchmarks, with the big file in it.
struct Fixture {
    bench::TempDir dir;
    std::string path;
    Fixture() {
        path = dir.path() + "/" + kIni;
        bench::WriteFile(path, BigControlIni());
        plat::kernel::SetWindowsDirectory(dir.path());
        // The cache trusts a file's times only once they are older than the
        // file system's tick; a benchmark starts after that.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

bool ReadsValue() {
    char buffer[64] = {};
    GetPrivateProfileString(kSection, kKey, "", buffer, sizeof buffer, kIni);
    return std::strcmp(buffer, kValue) == 0;
}

void BM_ProfileRead_Uncached(benchmark::State& state) {
    TheFixture();
    if (!ReadsValue()) return state.SkipWithError("the profile call did not find the key");
    char buffer[64];
    for (auto _ : state) {
        WritePrivateProfileString(nullptr, nullptr, nullptr, kIni);    // drops the cache
        GetPrivateProfileString(kSection, kKey, "", buffer, sizeof buffer, kIni);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_ProfileRead_Uncached)->Unit(benchmark::kMicrosecond);

struct InihLookup {
    char value[64] = {};
};

int InihHandler(void* user, const char* section, const char* name, const char* value) {
    auto* lookup = static_cast<InihLookup*>(user);
    if (!lookup->value[0] && strcasecmp(section, kSection) == 0 && strcasecmp(name, kKey) == 0)
        std::strncpy(lookup->value, value, sizeof lookup->value - 1);
    return 1;
}

void BM_InihParse(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        InihLookup lookup;
        ini_parse(f.path.c_str(), InihHandler, &lookup);
        benchmark::DoNotOptimize(lookup.value);
        if (std::strcmp(lookup.value, kValue) != 0) return state.SkipWithError("inih did not find the key");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_InihParse)->Unit(benchmark::kMicrosecond);

void BM_ProfileRead_Cached(benchmark::State& state) {
    TheFixture();
    if (!ReadsValue()) return state.SkipWithError("the profile call did not find the key");
    char buffer[64];
    for (auto _ : state) {
        GetPrivateProfileString(kSection, kKey, "", buffer, sizeof buffer, kIni);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ProfileRead_Cached)->Unit(benchmark::kMicrosecond);

// The cache notices a change: after the file is replaced (by another
// program, not through the profile calls) the next read sees the new value.
void BM_ProfileRead_AfterOutsideChange(benchmark::State& state) {
    const Fixture& f = TheFixture();
    ReadsValue();
    const std::string original = BigControlIni();
    std::string changed = original;
    changed.replace(changed.size() - std::strlen(kValue) - 2, std::strlen(kValue), "CHANGED!!");
    bool flip = false;
    char buffer[64];
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        bench::WriteFile(f.path, flip ? changed : original);
        state.ResumeTiming();
        GetPrivateProfileString(kSection, kKey, "", buffer, sizeof buffer, kIni);
        if (std::strcmp(buffer, flip ? "CHANGED!!" : kValue) != 0)
            return state.SkipWithError("a read after the file changed returned the old value");
    }
    bench::WriteFile(f.path, original);
}
BENCHMARK(BM_ProfileRead_AfterOutsideChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
