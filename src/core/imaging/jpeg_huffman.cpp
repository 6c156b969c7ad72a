#include "imaging/jpeg_huffman.h"

#include "imaging/jpeg_encoder_error.h"

namespace tallyon::jpeg {
namespace {

// Longest code the procedure may produce before lengths are folded to 16:
// a tree of 257 leaves is at most 256 levels deep.
constexpr int kMaxTreeDepth = 256;
constexpr int kReserved = 256; // the code point that keeps all-ones codes out

[[noreturn]] void BadTable() { throw JpegEncoderError(kJpegErrorInvalid, "Bad Huffman Table"); }

} // namespace

HuffmanSpec OptimalHuffmanSpec(const std::array<std::uint32_t, 256>& counts)
{
    std::array<std::uint64_t, 257> freq{};
    std::array<int, 257> codeSize{};
    std::array<int, 257> others;
    others.fill(-1);
    for (int i = 0; i < 256; ++i)
        freq[static_cast<std::size_t>(i)] = counts[static_cast<std::size_t>(i)];
    freq[kReserved] = 1;

    for (;;) {
        // The two least frequent live entries; on equal counts the larger symbol.
        int v1 = -1, v2 = -1;
        for (int i = 0; i <= kReserved; ++i)
            if (freq[i] != 0 && (v1 < 0 || freq[i] <= freq[v1]))
                v1 = i;
        for (int i = 0; i <= kReserved; ++i)
            if (freq[i] != 0 && i != v1 && (v2 < 0 || freq[i] <= freq[v2]))
                v2 = i;
        if (v2 < 0)
            break;
        freq[v1] += freq[v2];
        freq[v2] = 0;
        // Every symbol in both merged branches moves one level deeper.
        ++codeSize[v1];
        while (others[v1] >= 0) {
            v1 = others[v1];
            ++codeSize[v1];
        }
        others[v1] = v2;
        ++codeSize[v2];
        while (others[v2] >= 0) {
            v2 = others[v2];
            ++codeSize[v2];
        }
    }

    std::array<int, kMaxTreeDepth + 1> bits{};
    for (int i = 0; i <= kReserved; ++i)
        if (codeSize[i] > 0)
            ++bits[static_cast<std::size_t>(codeSize[i])];

    // Fold codes longer than 16 bits: two leaves at length i become one at
    // length i - 1, paid for by splitting a shorter leaf into two.
    for (int i = kMaxTreeDepth; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    // Drop the reserved code point, which holds the longest code.
    int longest = 16;
    while (longest > 0 && bits[longest] == 0)
        --longest;
    if (longest > 0)
        --bits[longest];

    HuffmanSpec spec;
    for (int i = 1; i <= 16; ++i)
        spec.bits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits[i]);
    // Symbols by code length, then by value; the reserved point is left out.
    for (int length = 1; length <= kMaxTreeDepth; ++length)
        for (int symbol = 0; symbol < 256; ++symbol)
            if (codeSize[symbol] == length)
                spec.values.push_back(static_cast<std::uint8_t>(symbol));
    return spec;
}

HuffmanCodes CanonicalCodes(const HuffmanSpec& spec, int maxSymbol)
{
    int total = 0;
    for (int length = 1; length <= 16; ++length)
        total += spec.bits[static_cast<std::size_t>(length)];
    if (total > 256 || static_cast<std::size_t>(total) > spec.values.size())
        BadTable();
    HuffmanCodes codes;
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < spec.bits[static_cast<std::size_t>(length)]; ++n, ++k) {
            const int symbol = spec.values[k];
            // A code must fit its length (all-ones included is legal only
            // when the lengths say so; more codes than 2^length are not).
            if (symbol > maxSymbol || codes.length[static_cast<std::size_t>(symbol)] != 0 || code >= (1u << length))
                BadTable();
            codes.code[static_cast<std::size_t>(symbol)] = static_cast<std::uint16_t>(code);
            codes.length[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
            ++code;
        }
        code <<= 1;
    }
    return codes;
}

} // namespace tallyon::jpeg
