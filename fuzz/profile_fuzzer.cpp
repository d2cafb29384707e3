// profile_fuzzer.cpp - any bytes in control.ini, then one write.
//
// Input: three length bytes, then the section, key and value of the write,
// then the file's bytes.  The write either fails and leaves the file as it
// was byte for byte, or succeeds, and then the written key reads back and
// every other key of every section reads as it did before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/include/system16.h"
#include "platform/src/kernel/environment.h"
#include "platform/src/kernel/reset.h"
#include "platform/src/kernel/ansi.h"
#include "platform/src/kernel/profile_file.h"

namespace {

// Runs one write against a control.ini of the fuzzer's own making and checks it from both sides:
// the raw bytes through ordinary streams, the values through the platform's profile calls. The
// start-up hook makes a private folder and points the platform at it, so that both sides meet the
// same file. A run then cuts up its input, writes the file, notes what the other keys read as,
// makes the write and compares. The notes must be taken before the write, since nothing else
// remembers the old values.
constexpr const char* kIni = "control.ini";
constexpr int kReadSize = 512;

std::string g_dir;

std::string IniPath() { return g_dir + "/" + kIni; }

void WriteBytes(const std::string& bytes) {
    // The stream closes on return, which flushes the bytes before the platform opens the file.
    std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes() {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    size_t at = 0;
    // A list "a\0b\0" gives "a" and "b": the final zero leaves at equal to the size, so no empty
    // name follows. A list without a final zero still yields its last name.
    while (at < list.size()) {
        size_t zero = list.find('\0', at);
        if (zero == std::string::npos) zero = list.size();
        out.push_back(list.substr(at, zero - at));
        at = zero + 1;
    }
    return out;
}

std::string Read(const std::string& section, const std::string& key) {
    char buffer[kReadSize];
    // The default marks a missing key, so that one which vanishes differs from one left empty.
    // Values are compared by their first 511 characters at most.
    GetPrivateProfileString(section.c_str(), key.c_str(), "\x01<absent>", buffer, sizeof buffer, kIni);
    return buffer;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    // A string of blanks alone is already empty here, so the result is empty too.
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

// Every (section, key) the file names, as a reader can address them.
std::vector<std::pair<std::string, std::string>> Names(const std::string& text) {
    plat::kernel::ProfileFile file(text);
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& s : Split(file.SectionNames()))
        for (const std::string& k : Split(file.KeyNames(s))) out.emplace_back(s, k);
    return out;
}

std::string Take(const uint8_t*& data, size_t& size, size_t want) {
    // Short input gives shorter strings, not a refusal. The full count is consumed even when a
    // zero byte cuts the string, so the next field starts at the same place either way.
    if (want > size) want = size;
    std::string out(reinterpret_cast<const char*>(data), want);
    data += want;
    size -= want;
    // A C string ends at its first zero byte.
    return out.substr(0, out.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tessaly-fuzz-profile-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_dir = pattern;
    plat::kernel::ResetSystem();
    plat::kernel::SetWindowsDirectory(g_dir);
    plat::kernel::SetRootDirectory(g_dir);
    // Registered after g_dir was constructed, so it runs before g_dir is destroyed.
    std::atexit([] { std::system(("rm -rf '" + g_dir + "'").c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The remainders bound the lengths to 23, 23 and 63: a first byte of 25 asks for a one-byte
    // section.
    const size_t sectionLength = data[0] % 24, keyLength = data[1] % 24, valueLength = data[2] % 64;
    data += 3;
    size -= 3;
    const std::string section = Take(data, size, sectionLength);
    const std::string key = Take(data, size, keyLength);
    const std::string value = Take(data, size, valueLength);
    const std::string before(reinterpret_cast<const char*>(data), size);

    WriteBytes(before);
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> others;
    for (const auto& name : Names(before)) {
        // The written key is left out under any spelling, blanks and case aside, since its value
        // is meant to change.
        const bool same = plat::kernel::AnsiEqualNoCase(Trim(name.first), Trim(section)) &&
                          plat::kernel::AnsiEqualNoCase(Trim(name.second), Trim(key));
        if (!same) others.emplace_back(name, Read(name.first, name.second));
    }

    const BOOL ok = WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kIni);
    const std::string after = ReadBytes();
    if (!ok) {
        if (after != before) {
            std::fprintf(stderr, "a failed write changed the file\n");
            std::abort();
        }
        return 0;
    }
    const std::string readBack = Read(section, key);
    // The reader drops blanks around a value, so " a " is expected back as "a".
    if (readBack != Trim(value).substr(0, kReadSize - 1)) {
        std::fprintf(stderr, "written [%s] %s=%s reads back as '%s'\n", section.c_str(), key.c_str(),
                     value.c_str(), readBack.c_str());
        std::abort();
    }
    for (const auto& [name, was] : others) {
        const std::string now = Read(name.first, name.second);
        if (now != was) {
            std::fprintf(stderr, "writing [%s] %s changed [%s] %s from '%s' to '%s'\n", section.c_str(),
                         key.c_str(), name.first.c_str(), name.second.c_str(), was.c_str(), now.c_str());
            std::abort();
        }
    }
    return 0;
}
