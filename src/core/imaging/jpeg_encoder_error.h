#pragma once
// The errors the JPEG encoder raises. They are the caller's to trap: each
// carries the error number and the message the caller shows or logs.

#include <stdexcept>
#include <string>

namespace tallyon {

// A setting or table the encoder cannot use (bad sampling value, comment too
// long, bad quantisation or Huffman table, nothing sampled).
inline constexpr int kJpegErrorInvalid = 1;
// The output would run past the buffer sized from the statistics pass.
inline constexpr int kJpegErrorOverrun = 9;
// The file could not be written (missing folder, no permission, disk full).
inline constexpr int kJpegErrorFileAccess = 75;

class JpegEncoderError : public std::runtime_error {
public:
    JpegEncoderError(int number, const std::string& message) : std::runtime_error(message), m_number(number) {}
    int number() const { return m_number; }

private:
    int m_number;
};

} // namespace tallyon
