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

std::vector<std::string> ProgramObjects() {
    std::vector<std::string> objects;
    std::stringstream all(TESSALY_PROGRAM_OBJECTS);
    std::string path;
    while (std::getline(all, path, ':'))
        if (path.find("/shell/") != std::string::npos || path.find("/saver/") != std::string::npos)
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

// Static data: what the program keeps in memory besides its code, written
// or not (initialised data, zeroed data, constants and string literals,
// tables of addresses).  Code, unwind tables, notes and debug information
// are not data.
bool IsStaticData(const std::string& section) {
    for (const char* prefix : {".data", ".bss", ".rodata", ".tbss", ".tdata"})
        if (section.rfind(prefix, 0) == 0) return true;
    return false;
}

// Per object and section, the bytes of static data, from `size -A`.
std::map<std::string, long> StaticDataOf(const std::string& object) {
    std::map<std::string, long> sections;
    std::istringstream lines(Output(std::string(TESSALY_SIZE_TOOL) + " -A '" + object + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        long bytes = 0;
        if (fields >> name >> bytes && IsStaticData(name) && bytes > 0) sections[name] += bytes;
    }
    return sections;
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

TEST(ProgramFootprint, StaticDataStaysWithinFourKilobytes) {
#ifdef TESSALY_INSTRUMENTED_BUILD
    GTEST_SKIP() << "instrumented builds add data of their own";
#endif
    const auto objects = ProgramObjects();
    ASSERT_GE(objects.size(), 10u) << "the program's objects were not found";
    long total = 0;
    std::ostringstream report;
    for (const std::string& object : objects) {
        for (const auto& [section, bytes] : StaticDataOf(object)) {
            total += bytes;
            report << "  " << object.substr(object.find_last_of('/') + 1) << " " << section << " " << bytes << "\n";
        }
    }
    EXPECT_GT(total, 0) << "no static data found: is `size -A` working?";
    EXPECT_LE(total, kStaticDataBudget) << "static data of the program, by object and section:\n" << report.str();
}

TEST(ProgramFootprint, NothingReachesTheHeap) {
#ifdef TESSALY_INSTRUMENTED_BUILD
    GTEST_SKIP() << "instrumented builds call allocators of their own";
#endif
    const auto objects = ProgramObjects();
    ASSERT_GE(objects.size(), 10u) << "the program's objects were not found";
    std::vector<std::string> found;
    size_t undefined = 0;
    for (const std::string& object : objects) {
        std::istringstream lines(Output(std::string(TESSALY_NM_TOOL) + " -u '" + object + "'"));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string type, symbol;
            if (!(fields >> type >> symbol)) continue;
            ++undefined;
            // Versioned names read "malloc@GLIBC_2.2.5" in linked objects.
            const std::string bare = symbol.substr(0, symbol.find('@'));
            if (IsAllocator(bare)) found.push_back(object.substr(object.find_last_of('/') + 1) + ": " + symbol);
        }
    }
    EXPECT_GT(undefined, 0u) << "no undefined symbols found: is `nm -u` working?";
    std::ostringstream list;
    for (const auto& f : found) list << "  " << f << "\n";
    EXPECT_TRUE(found.empty()) << "the program refers to allocators:\n" << list.str();
}

}  // namespace
