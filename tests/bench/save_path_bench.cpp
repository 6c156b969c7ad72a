// The camera's save path through the own encoder (EncodeJpegOwn) against
// libjpeg-turbo's compression at the same settings (quality 75, 2x2 1x1 1x1
// sampling, float DCT, optimised Huffman tables), measured in turn in this
// process on A4 pages at 300 dpi: a card (RGB) and a noisy photograph-like
// page (RGB and BGRX, the camera's layout). Also the old save path, which
// copied the picture into an image buffer before sampling it, and whether its
// bytes equal the new path's. Ratios are medians of per-round ratios.
// Goal: the save path at most 1.5x libjpeg-turbo.
//
// Usage: tallyon_save_path_bench [rounds]   (default 9)
//        tallyon_save_path_bench --path libjpeg|old|new [times]
//   the second form encodes the photograph-like BGRX page `times` times (default
//   10) by one path only, for timing whole processes from outside.

#include <time.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core/recognition/shipped_cards.h"
#include "imaging/c_image.h"
#include "imaging/c_jpeg.h"
#include "imaging/image_saving.h"
#include "template/card_renderer.h"

namespace {

using namespace tallyon;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<std::uint8_t> LibjpegEncode(const Image& image)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    const bool bgrx = image.format() == PixelFormat::Bgra32;
    info.input_components = bgrx ? 4 : 3;
    info.in_color_space = bgrx ? JCS_EXT_BGRX : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.optimize_coding = TRUE;
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

// The save path as it was: the picture copied into an image buffer first.
std::vector<std::uint8_t> OldSavePath(const ImageView& picture)
{
    cImage buffer;
    buffer.CopyHDC(picture, picture.width(), picture.height());
    cJpeg encoder;
    encoder.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
    encoder.setQuality(kSavedJpegQuality);
    encoder.SampleHDC(buffer.hDC(), buffer.Width(), buffer.Height());
    return encoder.EncodeJpeg();
}

Image PhotoLike(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    const int step = BytesPerPixel(format);
    std::uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += step) {
            noise = noise * 1664525u + 1013904223u;
            const int light = 90 + (x + y) * 120 / (width + height);
            const int shade = ((x / 40 + y / 55) % 4) * 18;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(light + shade - 10 * c + static_cast<int>(noise >> 28), 0, 255));
            if (step == 4)
                p[3] = 255;
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--path") {
        const std::string path = argv[2];
        const int times = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
        const Image page = PhotoLike(2480, 3508, PixelFormat::Bgra32);
        std::size_t bytes = 0;
        for (int k = 0; k < times; ++k) {
            if (path == "libjpeg")
                bytes += LibjpegEncode(page).size();
            else if (path == "old")
                bytes += OldSavePath(page.view()).size();
            else
                bytes += EncodeJpegOwn(page.view(), kSavedJpegQuality)->size();
        }
        return bytes > 0 ? 0 : 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const CardTemplate t = test::ShippedTemplate("Exam50");
    RenderOptions options;
    options.dpi = 300;
    options.colour = true;
    struct Picture {
        const char* name;
        Image image;
    };
    std::vector<Picture> pictures;
    pictures.push_back({"card RGB", RenderCard(t, test::SampleMarks(t, 1), options)});
    const int width = pictures[0].image.width(), height = pictures[0].image.height();
    pictures.push_back({"photo RGB", PhotoLike(width, height, PixelFormat::Rgb24)});
    pictures.push_back({"photo BGRX", PhotoLike(width, height, PixelFormat::Bgra32)});

    std::printf("A4 pages at 300 dpi (%d x %d), median of %d rounds of thread CPU time\n\n", width, height, rounds);
    std::printf("%-11s %11s %9s %9s %9s %9s %10s\n", "picture", "libjpeg ms", "old ms", "new ms", "old/lib", "new/lib",
                "same bytes");
    for (const Picture& picture : pictures) {
        std::vector<double> lib, before, after, oldRatio, newRatio;
        bool same = true;
        for (int r = 0; r < rounds; ++r) {
            double start = ThreadCpuMs();
            const auto reference = LibjpegEncode(picture.image);
            const double l = ThreadCpuMs() - start;
            start = ThreadCpuMs();
            const auto old = OldSavePath(picture.image.view());
            const double o = ThreadCpuMs() - start;
            start = ThreadCpuMs();
            const auto encoded = EncodeJpegOwn(picture.image.view(), kSavedJpegQuality);
            const double n = ThreadCpuMs() - start;
            same = same && encoded && *encoded == old && !reference.empty();
            lib.push_back(l);
            before.push_back(o);
            after.push_back(n);
            oldRatio.push_back(o / l);
            newRatio.push_back(n / l);
        }
        std::printf("%-11s %11.1f %9.1f %9.1f %8.2fx %8.2fx %10s\n", picture.name, Median(lib), Median(before),
                    Median(after), Median(oldRatio), Median(newRatio), same ? "yes" : "NO");
        std::fflush(stdout);
    }
    return 0;
}
