#pragma once
// Huffman tables of the JPEG encoder: optimal code lengths from symbol counts
// and the canonical codes they define.

#include <array>
#include <cstdint>
#include <vector>

namespace tallyon::jpeg {

// A table as a DHT segment carries it: bits[n] = number of codes of length n
// (n = 1..16; bits[0] unused), then the symbols in order of code length.
struct HuffmanSpec {
    std::array<std::uint8_t, 17> bits{};
    std::vector<std::uint8_t> values;
};

// Code lengths that minimise the coded size of symbols counted in `counts`,
// limited to 16 bits, and never a code of all ones: the standard's procedure
// with one reserved code point, lengths above 16 folded down, the reserved
// point removed, symbols listed by length then by value. Symbols with a count
// of 0 get no code.
HuffmanSpec OptimalHuffmanSpec(const std::array<std::uint32_t, 256>& counts);

// Code and length of every symbol (length 0 = no code).
struct HuffmanCodes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};

// Assigns the canonical codes: within each length, consecutive values in
// symbol order; one bit longer, the next value doubled. Raises error 1 "Bad
// Huffman Table" (JpegEncoderError) for more than 256 symbols, a symbol above
// `maxSymbol`, a symbol listed twice, fewer symbols than the lengths count, or
// more codes of one length than fit.
HuffmanCodes CanonicalCodes(const HuffmanSpec& spec, int maxSymbol);

} // namespace tallyon::jpeg
