#include "shell/password.h"

#include <crypt.h>

#include <cstdlib>
#include <memory>

#include "common/text.h"

namespace tallyon {

namespace {

constexpr const char* kHashPrefix = "$y$"; // yescrypt
constexpr std::size_t kHashLength = 43;    // 256 bits in the crypt alphabet
constexpr const char* kCryptAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Compares without stopping at the first difference, so the time taken does
// not tell how much of a guess was right.
bool EqualInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The hash of `phrase` with the salt and cost of `setting`; empty on failure.
std::string Crypt(const std::string& phrase, const std::string& setting)
{
    auto data = std::make_unique<crypt_data>(); // zeroed; too large for the stack
    const char* hash = ::crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    // Failures give a null pointer, or a text starting with "*".
    if (!hash || hash[0] == '*')
        return {};
    return hash;
}

} // namespace

Result<std::string> HashPassword(std::string_view password)
{
    const std::string clear = Trim(password);
    if (clear.empty())
        return std::string();
    if (clear.find('\0') != std::string::npos)
        return MakeFailure(FailureCode::Unsupported, "the password holds a NUL character");
    std::unique_ptr<char, decltype(&std::free)> setting(::crypt_gensalt_ra(kHashPrefix, 0, nullptr, 0), &std::free);
    if (!setting)
        return MakeFailure(FailureCode::Other, "no salt for the password hash");
    std::string hash = Crypt(clear, setting.get());
    if (hash.empty())
        return MakeFailure(FailureCode::Unsupported, "the password cannot be hashed (too long?)");
    return hash;
}

bool PasswordIsSet(std::string_view stored)
{
    return !Trim(stored).empty();
}

bool IsPasswordHash(std::string_view stored)
{
    // "$y$<parameters>$<salt>$<hash>", the hash 43 characters of the crypt
    // alphabet. Anything else is an older clear value.
    const std::string value = Trim(stored);
    if (value.rfind(kHashPrefix, 0) != 0 || ::crypt_checksalt(value.c_str()) != CRYPT_SALT_OK)
        return false;
    const std::size_t parameters = value.find('$', 3);
    const std::size_t salt = parameters == std::string::npos ? parameters : value.find('$', parameters + 1);
    if (salt == std::string::npos || salt == parameters + 1 || value.size() - salt - 1 != kHashLength)
        return false;
    return value.find_first_not_of(kCryptAlphabet, salt + 1) == std::string::npos;
}

bool VerifyPassword(std::string_view stored, std::string_view typed)
{
    const std::string expected = Trim(stored);
    const std::string entered = Trim(typed);
    if (IsPasswordHash(expected)) {
        const std::string hash = Crypt(entered, expected);
        return !hash.empty() && EqualInConstantTime(hash, expected);
    }
    return EqualInConstantTime(entered, expected);
}

} // namespace tallyon
