// Compares the own JPEG encoder with libjpeg-turbo's cjpeg at the settings the
// system saves with (quality 75, 2x2 1x1 1x1 sampling, float DCT, optimised
// Huffman tables) on synthetic card photographs, card scans and photo-like
// pictures at three sizes. Prints one table row per picture:
//   PSNR of both files against the source (decoded by libjpeg-turbo, which
//   must not warn), their sizes, and encoding times: cjpeg as a process
//   (reading a PPM from the temporary folder), the same libjpeg-turbo
//   compression in this process, and the own encoder (sample + encode).
// Goals: PSNR within 0.2 dB of cjpeg's, size within 2 %, time within 2x.
//
// Usage: tallyon_jpeg_bench [repeats]   (best of `repeats` runs, default 5)

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iomanip>
#include <string>
#include <vector>

#include "imaging/c_jpeg.h"
#include "imaging/image_loader.h"

namespace {

using namespace tallyon;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A small, fast, deterministic noise source.
struct Noise {
    std::uint64_t state;
    explicit Noise(std::uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // Roughly normal, mean 0, standard deviation 1 (sum of four uniforms).
    float next()
    {
        float sum = 0;
        for (int i = 0; i < 4; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
        }
        return (sum - 2.0f) * 1.732f;
    }
};

std::uint8_t Clamp(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// How much of the pixel around (x, y) a printed shape covers, from a signed
// distance (negative inside) and the edge softness in pixels.
float Coverage(float distance, float softness) { return std::clamp(0.5f - distance / softness, 0.0f, 1.0f); }

// An answer card: frame, bubble grid, some filled marks, a row of digit-like
// blocks. `photo` adds uneven light, a colour cast, soft edges and sensor
// noise; otherwise it looks scanned: white paper, crisp edges, red-printed
// bubbles, little noise.
Image Card(int width, int height, bool photo)
{
    Image image(width, height, PixelFormat::Rgb24);
    Noise noise(photo ? 7 : 11);
    const float unit = width / 100.0f; // card units: the card is 100 wide
    const float left = 8 * unit, top = 10 * unit, right = width - 8 * unit, bottom = height - 10 * unit;
    const float stroke = 0.6f * unit;
    const float pitchX = 5.5f * unit, pitchY = 3.2f * unit, radius = 1.1f * unit;
    const float softness = photo ? 1.8f : 0.7f;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // Frame: distance to the rectangle's outline.
            const float dx = std::max(left - fx, fx - right), dy = std::max(top - fy, fy - bottom);
            const float outside = std::max(dx, dy);
            const float frame = Coverage(std::abs(outside) - stroke / 2, softness);
            // Bubbles on a grid inside the frame.
            float ring = 0, mark = 0, digit = 0;
            if (outside < -2 * unit) {
                const float gx = (fx - left - 3 * unit) / pitchX, gy = (fy - top - 6 * unit) / pitchY;
                const int cx = static_cast<int>(std::floor(gx + 0.5f)), cy = static_cast<int>(std::floor(gy + 0.5f));
                const float ex = (gx - cx) * pitchX, ey = (gy - cy) * pitchY * 1.6f;
                const float d = std::sqrt(ex * ex + ey * ey) - radius;
                if (cy >= 0 && cx >= 0) {
                    ring = Coverage(std::abs(d) - 0.12f * unit, softness);
                    if ((cx * 7 + cy * 3) % 5 == 0)
                        mark = Coverage(d + 0.1f * unit, softness);
                }
                if (cy == -1 && cx >= 0 && cx < 10) // a printed header: digit-like blocks
                    digit = Coverage(std::max(std::abs(ex) - 0.5f * unit, std::abs(ey) - 1.2f * unit), softness) * 0.9f;
            }
            float r, g, b;
            if (photo) {
                // Paper lit from the upper left, falling off to the corners.
                const float u = fx / width - 0.35f, v = fy / height - 0.3f;
                const float light = 1.0f - 0.55f * (u * u + v * v);
                r = 228 * light, g = 222 * light, b = 200 * light;
            } else {
                r = g = b = 248;
            }
            auto paint = [&](float amount, float pr, float pg, float pb) {
                r += (pr - r) * amount;
                g += (pg - g) * amount;
                b += (pb - b) * amount;
            };
            if (photo)
                paint(ring, 170, 150, 140);
            else
                paint(ring, 230, 120, 120);
            paint(digit, 40, 40, 45);
            paint(mark, 55, 55, 62);
            paint(frame, 25, 25, 30);
            const float sigma = photo ? 4.0f : 1.5f;
            row[3 * x] = Clamp(r + sigma * noise.next());
            row[3 * x + 1] = Clamp(g + sigma * noise.next());
            row[3 * x + 2] = Clamp(b + sigma * noise.next());
        }
    }
    return image;
}

// Smooth shapes and colour gradients with textures of several scales and
// some grain, like a photograph.
Image PhotoLike(int width, int height)
{
    Image image(width, height, PixelFormat::Rgb24);
    Noise noise(3);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / width, v = float(y) / height;
            const float hill = 60 * std::sin(3.1f * u + 1.3f) * std::cos(2.3f * v);
            const float leaves = 25 * std::sin(x * 0.21f + 3 * std::sin(y * 0.05f)) * std::sin(y * 0.17f + x * 0.02f);
            const float sky = v < 0.35f + 0.05f * std::sin(9 * u) ? 1.0f : 0.0f;
            const float grain = 5 * noise.next();
            const float r = sky * (110 + 80 * v) + (1 - sky) * (90 + hill + leaves);
            const float g = sky * (150 + 60 * v) + (1 - sky) * (120 + 0.8f * hill + leaves);
            const float b = sky * (220 - 20 * v) + (1 - sky) * (60 + 0.3f * hill + 0.5f * leaves);
            row[3 * x] = Clamp(r + grain);
            row[3 * x + 1] = Clamp(g + grain);
            row[3 * x + 2] = Clamp(b + grain);
        }
    }
    return image;
}

double Psnr(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return -1;
    double sum = 0;
    const std::size_t n = a.byteCount();
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(a.data()[i]) - b.data()[i];
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

template <class F>
double BestMilliseconds(int repeats, F f)
{
    double best = 1e100;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void WritePpm(const Image& image, const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << image.width() << ' ' << image.height() << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.byteCount()));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool RunCjpeg(const fs::path& input, const fs::path& output)
{
    const pid_t child = fork();
    if (child == 0) {
        execlp("cjpeg", "cjpeg", "-quality", "75", "-sample", "2x2,1x1,1x1", "-dct", "float", "-optimize",
               "-outfile", output.c_str(), input.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same compression as the cjpeg command, inside this process.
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
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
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

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path folder = fs::temp_directory_path() / ("tallyon-jpeg-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);

    struct Size { const char* name; int width, height; };
    const Size sizes[] = {{"640x480", 640, 480}, {"1920x1080", 1920, 1080}, {"A4@200dpi", 1654, 2339}};
    struct Kind { const char* name; std::function<Image(int, int)> make; };
    const Kind kinds[] = {
        {"photographed card", [](int w, int h) { return Card(w, h, true); }},
        {"scanned card", [](int w, int h) { return Card(w, h, false); }},
        {"photo-like", PhotoLike},
    };

    std::cout << std::fixed << std::setprecision(2);
    std::cout << "| picture | size | PSNR cjpeg dB | PSNR own dB | diff dB | bytes cjpeg | bytes own | size ratio "
                 "| ms cjpeg | ms libjpeg | ms own | own/cjpeg | own/libjpeg | ok |\n";
    std::cout << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    bool allMet = true;
    for (const Kind& kind : kinds) {
        for (const Size& size : sizes) {
            const Image source = kind.make(size.width, size.height);
            const fs::path ppm = folder / "source.ppm", theirs = folder / "cjpeg.jpg";
            WritePpm(source, ppm);
            bool cjpegOk = true;
            const double cjpegMs = BestMilliseconds(repeats, [&] { cjpegOk = cjpegOk && RunCjpeg(ppm, theirs); });
            std::vector<std::uint8_t> reference;
            const double libjpegMs = BestMilliseconds(repeats, [&] { reference = LibjpegEncode(source); });
            std::vector<std::uint8_t> ours;
            const double ownMs = BestMilliseconds(repeats, [&] {
                cJpeg encoder;
                encoder.SampleHDC(source.view(), source.width(), source.height());
                ours = encoder.EncodeJpeg();
            });
            const std::vector<std::uint8_t> cjpegFile = ReadBytes(theirs);
            auto theirsDecoded = DecodeImage(cjpegFile);
            auto oursDecoded = DecodeImage(ours); // stops on any decoder warning
            const double psnrTheirs = theirsDecoded ? Psnr(source, *theirsDecoded) : -1;
            const double psnrOurs = oursDecoded ? Psnr(source, *oursDecoded) : -1;
            const double sizeRatio = double(ours.size()) / double(cjpegFile.size());
            const bool met = cjpegOk && oursDecoded && psnrOurs >= psnrTheirs - 0.2 && sizeRatio <= 1.02
                             && ownMs <= 2 * cjpegMs;
            allMet = allMet && met;
            std::cout << "| " << kind.name << " | " << size.name << " | " << psnrTheirs << " | " << psnrOurs << " | "
                      << psnrOurs - psnrTheirs << " | " << cjpegFile.size() << " | " << ours.size() << " | "
                      << std::setprecision(3) << sizeRatio << std::setprecision(2) << " | " << cjpegMs << " | "
                      << libjpegMs << " | " << ownMs << " | " << ownMs / cjpegMs << " | " << ownMs / libjpegMs
                      << " | " << (met ? "yes" : "NO") << " |\n"
                      << std::flush;
        }
    }
    fs::remove_all(folder);
    std::cout << (allMet ? "All goals met.\n" : "Some goals missed.\n");
    return 0;
}
