// sdl_text.cpp - typed host text (UTF-8) to the system's ANSI characters.
#include "sdl_backend.h"

#include "../../kernel/code_page.h"

namespace plat::sdl {

void AppendAnsiFromUtf8(std::string_view utf8, std::vector<uint8_t>& out) {
    // Control characters come from keys, not from typed text.
    for (char c : kernel::AnsiFromUtf8(utf8))
        if (uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F) out.push_back(uint8_t(c));
}

}  // namespace plat::sdl
