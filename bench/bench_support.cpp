// bench_support.cpp - folders, images, clocks for the benchmarks.
#include "bench_support.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

plat::ModuleImage PlainImage(const char* name, PROGRAMENTRY entry) {
    plat::ModuleImage image{};
    image.name = name;
    image.description = name;
    image.entry = entry;
    image.resourceScript = "";
    return image;
}

int64_t ProcessCpuMicros() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool HaveDisplay(std::string& reason) {
#ifndef TESSALY_HAVE_SDL
    reason = "this build has no SDL";
    return false;
#else
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        reason = "no display (DISPLAY is not set; bench/run starts an Xvfb)";
        return false;
    }
    return true;
#endif
}

}  // namespace bench
