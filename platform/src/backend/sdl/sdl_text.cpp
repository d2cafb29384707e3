// sdl_text.cpp - typed host text (UTF-8) to the code points it holds.
#include "sdl_backend.h"

#include "../../kernel/code_page.h"

namespace plat::backend::sdl {

void AppendCodePoints(std::string_view utf8, std::vector<char32_t>& out) {
    while (!utf8.empty()) {
        uint32_t cp = 0;
        const size_t n = kernel::DecodeUtf8(utf8, cp);
        if (n) out.push_back(char32_t(cp));
        utf8.remove_prefix(n ? n : 1);   // a malformed byte is skipped
    }
}

}  // namespace plat::backend::sdl
