// wsprintf: the system's 16-bit conversions, widths, flags and the cap.
#include <gtest/gtest.h>

#include <string>

#include "platform/include/system16.h"

namespace {

TEST(Wsprintf, ConversionsWidthsAndSigns) {
    char out[1100];
    struct Case { std::string got; const char* want; };
    auto f = [&](auto... args) {
        wsprintf(out, args...);
        return std::string(out);
    };
    const Case cases[] = {
        {f(" %d", 0xFFFE), " -2"},          // a handle prints as a signed 16-bit number
        {f("%d", 32767), "32767"},
        {f("%d", 32768), "-32768"},
        {f("%i", -5), "-5"},
        {f("%u", -2), "65534"},
        {f("%u", 70000), "4464"},            // cut to 16 bits
        {f("%x", 0xABCDE), "bcde"},
        {f("%X", 255), "FF"},
        {f("%#x", 255), "0xff"},
        {f("%ld", static_cast<LONG>(-100000)), "-100000"},
        {f("%li", static_cast<LONG>(2147483647)), "2147483647"},
        {f("%lu", static_cast<LONG>(-1)), "4294967295"},
        {f("%lx", static_cast<LONG>(0x12345678)), "12345678"},
        {f("%lX", static_cast<LONG>(0xDEADBEEF)), "DEADBEEF"},
        {f("%5d|", 42), "   42|"},
        {f("%-5d|", 42), "42   |"},
        {f("%05d", -42), "-0042"},
        {f("%-05d|", 7), "7    |"},          // '-' wins over '0'
        {f("%1d", 12345), "12345"},          // a narrow width never cuts
        {f("%04X", 0xB), "000B"},
        {f("%s and %s", "this", "that"), "this and that"},
        {f("[%6s][%-6s]", "ab", "cd"), "[    ab][cd    ]"},
        {f("%.2s", "abcdef"), "ab"},
        {f("%s", static_cast<const char*>(nullptr)), ""},
        {f("%c%c", 'o', 'k'), "ok"},
        {f("%3c|", 'x'), "  x|"},
        {f("100%%"), "100%"},
        {f("%q"), "%q"},                     // an unknown conversion stands as written
        {f("end %"), "end %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, ResultLengthAndCap) {
    char out[2048];
    EXPECT_EQ(wsprintf(out, "%s-%d", "ab", 7), 4);

    std::string longText(1500, 'z');
    EXPECT_EQ(wsprintf(out, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::string(out), std::string(1023, 'z'));
    EXPECT_EQ(wsprintf(out, "%2000d", 1), 1023);
    EXPECT_EQ(out[1022], ' ');           // the padding fills the cap; the number falls past it
    EXPECT_EQ(out[1023], '\0');

    EXPECT_EQ(wsprintf(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(wsprintf(nullptr, "x"), 0);
}

}  // namespace
