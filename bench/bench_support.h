// bench_support.h - what the benchmarks share: private folders, the
// saver's image, a session of a small program of the benchmark's own, and
// process CPU time.
#pragma once

#include <cstdint>
#include <string>

#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"

namespace bench {

// A new private folder under $TMPDIR (or /tmp), removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& text);

// An image for a program written in the benchmark: entry and name only.
plat::ModuleImage PlainImage(const char* name, PROGRAMENTRY entry);

// CPU time (user + system) of the whole process so far, in microseconds.
int64_t ProcessCpuMicros();
// Wall clock in nanoseconds (steady).
int64_t NowNanos();

// Whether a display for the SDL backend is there; why not in reason.
bool HaveDisplay(std::string& reason);

}  // namespace bench
