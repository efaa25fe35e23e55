#include "foundation/text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Text, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"kätzchen 🐈", "kätzchen 🐈"},
        {"\x1b[2Jclear", "\\x1b[2Jclear"},
        {"line\nbreak\ttab\r", "line\\x0abreak\\x09tab\\x0d"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},          // U+009B, the one-byte CSI
        {"stray \x9b\xff", "stray \\x9b\\xff"},    // not UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},        // a sequence cut short
        {"back\\slash", "back\\x5cslash"},          // so an escape in the input cannot pass for one
        {"file\u202Etxt.exe", "file\\xe2\\x80\\xaetxt.exe"},  // a right-to-left override
        {"a\u2066b\u2069\u200F", "a\\xe2\\x81\\xa6b\\xe2\\x81\\xa9\\xe2\\x80\\x8f"},  // an isolate, a mark
        {"line\u2028separator", "line\\xe2\\x80\\xa8separator"},
        {"dash \u2014 and \u2030", "dash \u2014 and \u2030"},  // their neighbours stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(foundation::escapedForLog(c.text), c.escaped);
    }
}

}  // namespace
