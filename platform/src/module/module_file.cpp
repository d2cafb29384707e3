// module_file.cpp - reads an ELF file's headers, bounds-checked, to find the
// module description section.
#include "module_file.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace plat::module {
namespace {

constexpr const char* kSectionName = ".moddesc";
// A description longer than this is not one the saver would list.
constexpr size_t kMaxDescription = 255;
// Section headers beyond this many are not read (a sane executable has dozens).
constexpr size_t kMaxSections = 4096;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "the module check knows no ELF machine for this host"
#endif

class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd) {
        struct stat st{};
        if (fstat(fd, &st) == 0) size_ = uint64_t(st.st_size);
    }
    uint64_t size() const { return size_; }
    bool read(uint64_t offset, void* out, size_t n) const {
        if (offset > size_ || n > size_ - offset) return false;
        size_t done = 0;
        while (done < n) {
            ssize_t r = pread(fd_, static_cast<char*>(out) + done, n - done, off_t(offset + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            done += size_t(r);
        }
        return true;
    }
private:
    int fd_;
    uint64_t size_ = 0;
};

bool IsExecutable(const FileReader& f, const Elf64_Ehdr& eh) {
    if (eh.e_type == ET_EXEC) return true;
    if (eh.e_type != ET_DYN) return false;
    // A position-independent executable is ET_DYN too: it has an interpreter,
    // which a shared library does not.
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0) return false;
    for (uint16_t i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph{};
        if (!f.read(eh.e_phoff + uint64_t(i) * sizeof ph, &ph, sizeof ph)) return false;
        if (ph.p_type == PT_INTERP) return true;
    }
    return false;
}

bool FindDescription(const FileReader& f, const Elf64_Ehdr& eh, std::string& out) {
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > kMaxSections ||
        eh.e_shstrndx >= eh.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (eh.e_shoff > f.size() ||
        !f.read(eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    const size_t want = strlen(kSectionName) + 1;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= names.sh_size || names.sh_size - s.sh_name < want) continue;
        char name[16] = {};
        if (!f.read(names.sh_offset + s.sh_name, name, want)) continue;
        if (memcmp(name, kSectionName, want) != 0) continue;
        if (s.sh_type != SHT_PROGBITS || s.sh_size == 0 || s.sh_size > kMaxDescription + 1) return false;
        std::string text(size_t(s.sh_size), '\0');
        if (!f.read(s.sh_offset, text.data(), text.size())) return false;
        // The description is one terminated text of printable characters.
        size_t end = text.find('\0');
        if (end == std::string::npos || end == 0) return false;
        text.resize(end);
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F) return false;
        out = text;
        return true;
    }
    return false;
}

}  // namespace

ModuleCheck CheckModuleFile(const std::string& path) {
    ModuleCheck result;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.error = errno == ENOENT ? kFileNotFound : kAccessDenied;
        return result;
    }
    FileReader f(fd);
    struct stat st{};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    Elf64_Ehdr eh{};
    bool elf = regular && f.read(0, &eh, sizeof eh) && memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
               eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_ident[EI_DATA] == ELFDATA2LSB &&
               eh.e_ident[EI_VERSION] == EV_CURRENT && eh.e_machine == kMachine;
    bool module = elf && IsExecutable(f, eh) && FindDescription(f, eh, result.description);
    close(fd);
    if (!module) {
        result.error = kInvalidFile;
        result.description.clear();
        return result;
    }
    // Checked last: a file that is no module at all says so, whatever its mode.
    if (access(path.c_str(), X_OK) != 0) result.error = kAccessDenied;
    return result;
}

}  // namespace plat::module
