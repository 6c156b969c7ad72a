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
    std::vector<int> first;    // first source index of target i
    std::vector<int> count;    // number of source pixels of target i
    std::vector<int> offset;   // where target i's weights start in `weights`
    std::vector<float> weights;
};

Taps MakeTaps(int sourceSize, int targetSize)
{
    // Positions in units of 1 / (sourceSize * targetSize) keep every boundary
    // an integer: target i covers [i * S, (i + 1) * S), source j covers
    // [j * T, (j + 1) * T), with S = sourceSize and T = targetSize.
    const std::int64_t S = sourceSize, T = targetSize;
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(targetSize));
    taps.count.resize(static_cast<std::size_t>(targetSize));
    taps.offset.resize(static_cast<std::size_t>(targetSize));
    for (std::int64_t i = 0; i < T; ++i) {
        const std::int64_t start = i * S, end = (i + 1) * S;
        const std::int64_t j0 = start / T, j1 = (end + T - 1) / T; // [j0, j1)
        taps.first[i] = static_cast<int>(j0);
        taps.count[i] = static_cast<int>(j1 - j0);
        taps.offset[i] = static_cast<int>(taps.weights.size());
        for (std::int64_t j = j0; j < j1; ++j) {
            const std::int64_t overlap = std::min(end, (j + 1) * T) - std::max(start, j * T);
            taps.weights.push_back(static_cast<float>(double(overlap) / double(S)));
        }
    }
    return taps;
}

} // namespace

Image ResampleArea(const ImageView& source, int width, int height)
{
    assert(!source.isNull() && width > 0 && height > 0);
    const bool grey = source.format() == PixelFormat::Grey8;
    const int channels = grey ? 1 : 3;
    Image out(width, height, grey ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    const Taps across = MakeTaps(source.width(), width);
    const Taps down = MakeTaps(source.height(), height);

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
            const std::uint8_t* src = sourceRow.data() + static_cast<std::ptrdiff_t>(across.first[x]) * channels;
            const float* w = across.weights.data() + across.offset[x];
            for (int c = 0; c < channels; ++c) {
                float sum = 0;
                for (int k = 0; k < across.count[x]; ++k)
                    sum += w[k] * src[k * channels + c];
                dst[x * channels + c] = sum;
            }
        }
        return dst;
    };

    std::vector<float> sum(rowFloats);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = down.weights.data() + down.offset[y];
        for (int k = 0; k < down.count[y]; ++k) {
            const float* row = resampledRow(down.first[y] + k);
            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += w[k] * row[i];
        }
        std::uint8_t* dst = out.row(y);
        for (std::size_t i = 0; i < rowFloats; ++i)
            dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

} // namespace tallyon
