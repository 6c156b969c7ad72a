#pragma once
// The administrator password. The settings file never holds it in the clear:
// HashPassword turns it into a salted yescrypt hash ("$y$..."), which is what
// "admin"/"pwd" stores. Both sides are trimmed of blanks, and case matters.
// A clear value left by an older installation still logs in, so updating does
// not lock anyone out; the next time the password is set it is stored hashed.

#include <string>
#include <string_view>

#include "common/result.h"

namespace tallyon {

// The value to store for a new password: "" when the trimmed password is empty
// (no password: the login is switched off), otherwise a salted yescrypt hash.
// Fails only when the system cannot hash (no random source, a password longer
// than the hash function accepts).
Result<std::string> HashPassword(std::string_view password);

// True when a password is set, i.e. the trimmed stored value is not empty.
bool PasswordIsSet(std::string_view stored);

// True when the stored value is a hash this program wrote (not a clear value).
bool IsPasswordHash(std::string_view stored);

// Whether `typed` is the password `stored` describes. Both are trimmed. An
// empty stored value accepts only an empty entry; a hash accepts the password
// it was made from; any other stored value is an older clear password and is
// compared exactly.
bool VerifyPassword(std::string_view stored, std::string_view typed);

} // namespace tallyon
