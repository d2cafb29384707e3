// A write changes its own key and nothing else, whatever the file holds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/src/kernel/profile_file.h"

namespace {

// A file of random lines: sections, keys, comments, blanks, garbage, CRLF
// or LF, with or without a final line end.
std::string RandomFile(std::mt19937& rng) {
    // A repeated [a] gives files with the same section twice, and [B] is looked up as b. The
    // divisors 6 and 7 below are the lengths of these two arrays.
    const char* sections[] = {"[a]", "[B]", " [ c ] ", "[a]", "[", "[]"};
    const char* keys[] = {"x=1", "X = 2 ", "y=", "=v", "z", "; x=3", "x=dup"};
    std::string out;
    const bool crlf = rng() % 2;
    const int lines = static_cast<int>(rng() % 12);
    for (int i = 0; i < lines; ++i) {
        switch (rng() % 5) {
        case 0: out += sections[rng() % 6]; break;
        case 1: case 2: out += keys[rng() % 7]; break;
        case 3: break;
        default:
            // Any byte can come up, line ends and nulls included, so a file may hold more lines
            // than the loop counts.
            for (int n = static_cast<int>(rng() % 6); n > 0; --n) out += static_cast<char>(rng() % 256);
        }
        if (i + 1 < lines || rng() % 2) out += crlf ? "\r\n" : "\n";
    }
    return out;
}

TEST(ProfileProperty, AWriteChangesOnlyItsOwnKey) {
    const char* names[] = {"a", "b", "c", "new"};
    const char* keyNames[] = {"x", "y", "z", "w"};
    for (unsigned seed = 0; seed < 3000; ++seed) {
        // The seed alone decides the file and the key, so the seed in a failure message is enough
        // to repeat the case.
        std::mt19937 rng(seed);
        plat::kernel::ProfileFile file(RandomFile(rng));
        const std::string before = file.Text();
        const char* section = names[rng() % 4];
        const char* key = keyNames[rng() % 4];

        std::vector<std::pair<std::string, std::string>> others;
        for (const char* s : names)
            for (const char* k : keyNames) {
                // Only keys that had a value before the write are recorded, and the key about to
                // be written is left out.
                if (plat::kernel::ProfileFile(before).Value(s, k) && !(std::string(s) == section && std::string(k) == key))
                    others.emplace_back(std::string(s) + "/" + k, std::string(*file.Value(s, k)));
            }

        file.SetValue(section, key, "written");
        ASSERT_EQ(file.Value(section, key).value_or("<none>"), "written") << "seed " << seed;
        for (const auto& [name, value] : others) {
            const size_t slash = name.find('/');
            ASSERT_EQ(file.Value(name.substr(0, slash), name.substr(slash + 1)).value_or("<none>"), value)
                << "seed " << seed << " key " << name;
        }
        // Every byte of the old text is still there, in order, around the change.
        const std::string& after = file.Text();
        // Strips the common start and end of both texts, which leaves what was replaced. For x=1
        // turned into x=written, head is 2, tail is 1 for the line end, and removed is the single
        // character 1.
        size_t head = 0;
        while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
        size_t tail = 0;
        // Taking head off both lengths keeps the two stretches from overlapping, which would make
        // the length of removed wrap around.
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        const std::string removed = before.substr(head, before.size() - head - tail);
        // The two searches agree when there is no line end at all or exactly one.
        ASSERT_EQ(removed.find('\n'), removed.rfind('\n')) << "seed " << seed << ": more than one line replaced";

        // Has to remove duplicates as well, since a second x line left behind would still give a
        // value.
        file.DeleteKey(section, key);
        ASSERT_FALSE(file.Value(section, key).has_value()) << "seed " << seed;
    }
}

}  // namespace
