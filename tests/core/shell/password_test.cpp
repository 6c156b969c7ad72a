/*
 * Checks password storage. HashPassword trims the typed text, returns "$y$"-prefixed text with a
 * fresh salt, and gives "" for text that is only blanks. VerifyPassword trims both the stored
 * value and the typed text; a stored value that is not a valid hash is compared as clear text, so
 * older clear passwords keep working.
 */
#include "shell/password.h"

#include <gtest/gtest.h>

namespace tallyon {
namespace {

TEST(Password, HashIsSaltedAndVerifies)
{
    // The blanks around the input are dropped before hashing, as the verify cases below show by
    // accepting "Secret7" without them.
    const auto hash = HashPassword("  Secret7 ");
    ASSERT_TRUE(hash) << hash.error().detail;
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(hash->rfind("$y$", 0), 0u);
    EXPECT_EQ(hash->find("Secret7"), std::string::npos);
    EXPECT_TRUE(IsPasswordHash(*hash));
    const auto again = HashPassword("Secret7");
    ASSERT_TRUE(again);
    // Equal input giving different text shows that a salt is mixed in, so hashes can only be
    // checked through VerifyPassword, never by comparing strings.
    EXPECT_NE(*hash, *again); // a fresh salt every time

    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case kCases[] = {
        {"Secret7", true}, {"  Secret7  ", true}, {"secret7", false},
        {"Secret", false}, {"", false},           {"Secret7x", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(VerifyPassword(*hash, c.typed), c.accepted) << c.typed;
        // Blanks around the stored hash are ignored as well.
        EXPECT_EQ(VerifyPassword(" " + *hash + " ", c.typed), c.accepted) << c.typed;
    }
}

TEST(Password, EmptyAndOlderClearValues)
{
    // A blank password hashes to "", which the clear-text cases below accept only for empty typed
    // text.
    EXPECT_EQ(*HashPassword("   "), "");
    struct Case {
        const char* stored;
        const char* typed;
        bool accepted;
    };
    const Case kCases[] = {
        {"", "", true},           {"   ", "", true},         {"", "x", false},
        {" admin ", "admin", true}, {"admin", " admin", true}, {"admin", "Admin", false},
        {"$y$notahash", "$y$notahash", true},  // an older clear value that only looks like a hash
        {"$y$notahash", "x", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VerifyPassword(c.stored, c.typed), c.accepted) << c.stored << " / " << c.typed;
    // PasswordIsSet looks at the trimmed value: blanks alone count as no password.
    EXPECT_FALSE(PasswordIsSet("  "));
    EXPECT_TRUE(PasswordIsSet(" a "));
    EXPECT_FALSE(IsPasswordHash("admin"));
}

} // namespace
} // namespace tallyon
