#pragma once
// Splits a fuzzer's bytes into the values a target needs. Reads past the end
// give zeros, so every input, however short, makes a complete set of values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace tallyon::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }

    // A value in lo..hi (inclusive); hi - lo must fit in 16 bits.
    int inRange(int lo, int hi)
    {
        const int span = hi - lo + 1;
        const int raw = span <= 256 ? byte() : word();
        return lo + raw % span;
    }

    // Bytes up to the next `separator` (consumed) or the end.
    std::string_view until(char separator)
    {
        const auto* begin = m_data + std::min(m_pos, m_size);
        const auto* end = m_data + m_size;
        const auto* stop = std::find(begin, end, static_cast<std::uint8_t>(separator));
        m_pos = static_cast<std::size_t>(stop - m_data) + (stop == end ? 0 : 1);
        return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(stop - begin)};
    }

    // Everything not read yet.
    std::span<const std::uint8_t> rest()
    {
        const std::size_t from = std::min(m_pos, m_size);
        m_pos = m_size;
        return {m_data + from, m_size - from};
    }
    std::string_view restText()
    {
        const auto bytes = rest();
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

    bool empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Stops the run in a way both libFuzzer and the replay runner report, with a
// line that says which property broke.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define TALLYON_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            ::tallyon::fuzz::Fail(#condition " (" __FILE__ ")"); \
    } while (0)

} // namespace tallyon::fuzz
