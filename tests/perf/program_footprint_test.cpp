// The program's footprint, read from its object files: everything in
// shell/ and saver/ keeps its static data within the 4 KB that its era's
// data segment allowed, and nothing in it can reach the heap (or throw,
// which allocates): no undefined reference to an allocator.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long kStaticDataBudget = 4096;

std::vector<std::string> Objects(const std::string& joined, bool programOnly) {
    std::vector<std::string> objects;
    std::stringstream all(joined);
    std::string path;
    while (std::getline(all, path, ':'))
        if (!programOnly || path.find("/shell/") != std::string::npos || path.find("/saver/") != std::string::npos)
            objects.push_back(path);
    return objects;
}

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Static data: what the program keeps in memory besides its code, written
// or not (initialised data, zeroed data, constants and string literals,
// tables of addresses).  Code, unwind tables, notes and debug information
// are not data.
bool IsStaticData(const std::string& section) {
    for (const char* prefix : {".data", ".bss", ".rodata", ".tbss", ".tdata"})
        if (section.rfind(prefix, 0) == 0) return true;
    return false;
}

bool IsAllocator(const std::string& symbol) {
    for (const char* prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})    // operator new/new[]/delete/delete[]
        if (symbol.rfind(prefix, 0) == 0) return true;
    for (const char* name : {"malloc", "calloc", "realloc", "reallocarray", "free", "aligned_alloc",
                             "posix_memalign", "memalign", "valloc", "pvalloc", "strdup", "strndup",
                             "sbrk", "brk", "mmap", "mmap64", "__cxa_allocate_exception", "__cxa_throw"})
        if (symbol == name) return true;
    return false;
}

struct Footprint {
    long staticBytes = 0;
    std::string bySection;                 // "object section bytes" lines
    size_t undefinedSymbols = 0;
    std::vector<std::string> allocators;   // "object: symbol"
};

// From `size -A` (sections) and `nm -u` (undefined symbols) of each object.
Footprint FootprintOf(const std::vector<std::string>& objects) {
    Footprint f;
    for (const std::string& object : objects) {
        std::istringstream sections(Output(std::string(TESSALY_SIZE_TOOL) + " -A '" + object + "'"));
        std::string line;
        while (std::getline(sections, line)) {
            std::istringstream fields(line);
            std::string name;
            long bytes = 0;
            if (!(fields >> name >> bytes) || !IsStaticData(name) || bytes <= 0) continue;
            f.staticBytes += bytes;
            f.bySection += "  " + FileName(object) + " " + name + " " + std::to_string(bytes) + "\n";
        }
        std::istringstream symbols(Output(std::string(TESSALY_NM_TOOL) + " -u '" + object + "'"));
        while (std::getline(symbols, line)) {
            std::istringstream fields(line);
            std::string type, symbol;
            if (!(fields >> type >> symbol)) continue;
            ++f.undefinedSymbols;
            // Versioned names read "malloc@GLIBC_2.2.5" in linked objects.
            if (IsAllocator(symbol.substr(0, symbol.find('@'))))
                f.allocators.push_back(FileName(object) + ": " + symbol);
        }
    }
    return f;
}

std::string Lines(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += "  " + i + "\n";
    return s;
}

TEST(ProgramFootprint, StaticDataWithinFourKilobytesAndNothingReachesTheHeap) {
#ifdef TESSALY_INSTRUMENTED_BUILD
    GTEST_SKIP() << "instrumented builds add data and allocator calls of their own";
#endif
    const auto objects = Objects(TESSALY_PROGRAM_OBJECTS, true);
    ASSERT_GE(objects.size(), 10u) << "the program's objects were not found";
    const Footprint f = FootprintOf(objects);
    ASSERT_GT(f.undefinedSymbols, 0u) << "no undefined symbols read: is `nm -u` working?";
    ASSERT_GT(f.staticBytes, 0) << "no static data read: is `size -A` working?";
    EXPECT_LE(f.staticBytes, kStaticDataBudget) << "static data of the program, by object and section:\n"
                                                << f.bySection;
    EXPECT_TRUE(f.allocators.empty()) << "the program refers to allocators:\n" << Lines(f.allocators);
}

// The same reading of an object that breaks both rules finds it out: an
// 8 KB buffer, malloc, new and delete, and a throw.
TEST(ProgramFootprint, TheCheckFindsABigBufferTheHeapAndAThrow) {
    const auto objects = Objects(TESSALY_FIXTURE_OBJECTS, false);
    ASSERT_EQ(objects.size(), 1u);
    const Footprint f = FootprintOf(objects);
    EXPECT_GT(f.staticBytes, kStaticDataBudget);
    std::string all = Lines(f.allocators);
    for (const char* wanted : {"malloc", "_Znwm", "_ZdlPv", "__cxa_allocate_exception", "__cxa_throw"})
        EXPECT_NE(all.find(wanted), std::string::npos) << wanted << " not found in:\n" << all;
}

}  // namespace
