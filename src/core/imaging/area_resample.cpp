#include "imaging/area_resample.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "imaging/view_rows.h"

namespace tallyon {
namespace {

// The source pixels under each target pixel and their weights (summing to 1).
struct Taps {
    std::vector<int> count;    // number of source pixels of target i
    std::vector<int> offset;   // where target i's pixels start in `index` and `weights`
    std::vector<int> index;    // source pixel, clamped to the real source
    std::vector<float> weights;
};

// Taps for a source of `sourceSize` pixels extended to `extent` by repeating
// its last pixel.
Taps MakeTaps(int extent, int targetSize, int sourceSize)
{
    // Positions in units of 1 / (sourceSize * targetSize) keep every boundary
    // an integer: target i covers [i * S, (i + 1) * S), source j covers
    // [j * T, (j + 1) * T), with S = sourceSize and T = targetSize.
    const std::int64_t S = extent, T = targetSize;
    Taps taps;
    taps.count.resize(static_cast<std::size_t>(targetSize));
    taps.offset.resize(static_cast<std::size_t>(targetSize));
    for (std::int64_t i = 0; i < T; ++i) {
        const std::int64_t start = i * S, end = (i + 1) * S;
        const std::int64_t j0 = start / T, j1 = (end + T - 1) / T; // [j0, j1)
        taps.count[i] = static_cast<int>(j1 - j0);
        taps.offset[i] = static_cast<int>(taps.weights.size());
        for (std::int64_t j = j0; j < j1; ++j) {
            const std::int64_t overlap = std::min(end, (j + 1) * T) - std::max(start, j * T);
            taps.index.push_back(static_cast<int>(std::min<std::int64_t>(j, sourceSize - 1)));
            taps.weights.push_back(static_cast<float>(double(overlap) / double(S)));
        }
    }
    return taps;
}

// A weighted mean of 0..255 values, to the nearest integer (halves up).
inline std::uint8_t RoundChannel(float value)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}

// The common 2:1 case in both directions: each target pixel is the mean of a
// 2 x 2 block, in integers.
void HalveEachWay(const ImageView& source, Image& out, int channels)
{
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * channels;
    // Two source rows plus one repeated pixel for an odd width.
    std::vector<std::uint8_t> upper(rowBytes + 3), lower(rowBytes + 3);
    auto read = [&](int y, std::vector<std::uint8_t>& row) {
        y = std::min(y, source.height() - 1);
        if (channels == 1)
            ReadRowGrey(source, 0, y, source.width(), row.data());
        else
            ReadRowRgb(source, 0, y, source.width(), row.data());
        std::copy_n(row.data() + rowBytes - channels, channels, row.data() + rowBytes);
    };
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        read(2 * y, upper);
        read(2 * y + 1, lower);
        std::uint8_t* dst = out.row(y);
        const std::uint8_t* a = upper.data();
        const std::uint8_t* b = lower.data();
        for (int x = 0; x < width; ++x, a += 2 * channels, b += 2 * channels, dst += channels)
            for (int c = 0; c < channels; ++c)
                dst[c] = static_cast<std::uint8_t>((a[c] + a[c + channels] + b[c] + b[c + channels] + 2) >> 2);
    }
}

} // namespace

Image ResampleArea(const ImageView& source, int width, int height)
{
    return ResampleArea(source, width, height, source.width(), source.height());
}

Image ResampleArea(const ImageView& source, int width, int height, int extentWidth, int extentHeight)
{
    assert(!source.isNull() && width > 0 && height > 0);
    assert(extentWidth >= source.width() && extentHeight >= source.height());
    const bool grey = source.format() == PixelFormat::Grey8;
    const int channels = grey ? 1 : 3;
    Image out(width, height, grey ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    if (extentWidth == 2 * width && extentHeight == 2 * height) {
        HalveEachWay(source, out, channels);
        return out;
    }
    const Taps across = MakeTaps(extentWidth, width, source.width());
    const Taps down = MakeTaps(extentHeight, height, source.height());

    std::vector<std::uint8_t> sourceRow(static_cast<std::size_t>(source.width()) * channels);
    const std::size_t rowFloats = static_cast<std::size_t>(width) * channels;
    // Horizontally resampled source rows; consecutive target rows share at most
    // their boundary rows, so two cached rows avoid nearly all recomputation.
    std::vector<float> cache[2] = {std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
    int cachedRow[2] = {-1, -1};
    int older = 0;
    auto resampledRow = [&](int y) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (cachedRow[k] == y)
                return cache[k].data();
        const int slot = older;
        older = 1 - older;
        cachedRow[slot] = y;
        if (grey)
            ReadRowGrey(source, 0, y, source.width(), sourceRow.data());
        else
            ReadRowRgb(source, 0, y, source.width(), sourceRow.data());
        float* dst = cache[slot].data();
        for (int x = 0; x < width; ++x) {
            const int* index = across.index.data() + across.offset[x];
            const float* w = across.weights.data() + across.offset[x];
            for (int c = 0; c < channels; ++c) {
                float sum = 0;
                for (int k = 0; k < across.count[x]; ++k)
                    sum += w[k] * sourceRow[static_cast<std::size_t>(index[k] * channels + c)];
                dst[x * channels + c] = sum;
            }
        }
        return dst;
    };

    std::vector<float> sum(rowFloats);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = down.weights.data() + down.offset[y];
        const int* index = down.index.data() + down.offset[y];
        for (int k = 0; k < down.count[y]; ++k) {
            const float* row = resampledRow(index[k]);
            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += w[k] * row[i];
        }
        std::uint8_t* dst = out.row(y);
        for (std::size_t i = 0; i < rowFloats; ++i)
            dst[i] = RoundChannel(sum[i]);
    }
    return out;
}

} // namespace tallyon
