// IniDocument::writeAll gives exactly the bytes of the same writes made one
// after another.

#include <gtest/gtest.h>

#include "shell/ini.h"

namespace tallyon {
namespace {

// Each file text is combined with each set of writes. The same writes are made one by one with
// write and then all at once with writeAll. The accepted count, the resulting bytes and the values
// read back must all agree.
TEST(IniWriteAll, SameBytesAsOneWriteAfterAnother)
{
    const char* kFiles[] = {
        "",
        "\xEF\xBB\xBF",
        "[main]\r\nA=1\r\n",
        "[main]\r\nA=1",                                    // no final line end
        "[main]\r\n; comment\r\n\r\n[DATA]\r\n1DA=13\r\n",   // a section without keys
        "junk before\r\n[Main]\r\n a = 1 \r\nB=2\r\n; after\r\n\r\n[main]\r\nC=hidden\r\n",
        "[DATA]\nx=1\r[other]\rz=2",                        // LF and CR line ends
        "[main]\r\nKEY=\xD6\xD0\r\n",                      // GB18030 bytes
    };
    using E = IniDocument::Entry;
    // The sets include keys that repeat with a different case, a new section named twice in
    // different case, and a set where every write is refused. There is also a key, C, that sits
    // only in a later duplicate [main] and so is new to the first one.
    const std::vector<std::vector<E>> kWrites = {
        {{"main", "A", "2"}},
        {{"main", "new", "x"}, {"main", "NEW", "y"}, {"main", "a", " spaced "}},
        {{"DATA", "1DA", "2"}, {"DATA", "1Z", ""}, {"data", "2DA", "3"}, {"main", "B", "9"}},
        {{"fresh", "k", "v"}, {"main", "late", "1"}, {"second", "k", "w"}, {"FRESH", "k2", "v2"}},
        {{"main", "bad\r\nkey", "v"}, {"main", ";comment", "v"}, {"sec]tion", "k", "v"}, {"main", "k=", "v"},
         {"main", "ok", "line\nbreak"}},
        {{"main", "C", "seen"}, {"other", "z", "3"}, {"main", "KEY", "中文"}},
    };
    for (const char* text : kFiles) {
        for (std::size_t w = 0; w < kWrites.size(); ++w) {
            // Both documents start from the same text, so only the way of writing differs.
            IniDocument oneByOne{std::string(text)};
            std::size_t accepted = 0;
            for (const E& e : kWrites[w])
                accepted += oneByOne.write(e.section, e.key, e.value) ? 1 : 0;
            IniDocument batch{std::string(text)};
            EXPECT_EQ(batch.writeAll(kWrites[w]), accepted) << "file '" << text << "', writes " << w;
            EXPECT_EQ(batch.bytes(), oneByOne.bytes()) << "file '" << text << "', writes " << w;
            // Reads must agree as well as bytes, including for refused entries.
            for (const E& e : kWrites[w])
                EXPECT_EQ(batch.read(e.section, e.key), oneByOne.read(e.section, e.key));
        }
    }
}

} // namespace
} // namespace tallyon
