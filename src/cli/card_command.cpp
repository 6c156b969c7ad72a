// tallyon-batch card: renders a blank or filled answer card as an image file.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/card_inputs.h"
#include "common/files.h"
#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultJpegQuality = 90;

// Reports a failure after parsing, without the help text, and returns exit code 1.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch card: %s\n", message.c_str());
    return 1;
}

// Lowercases byte by byte, which is enough for ASCII extensions such as ".PNG".
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts a number only when strtod consumes the whole text: "300" parses, while "300dpi", an
// empty string, "inf" and "nan" give no value.
std::optional<double> ParseDouble(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

const char* CardHelp()
{
    return "Usage: tallyon-batch card --template NAME-or-PATH --out FILE [OPTIONS]\n"
           "\n"
           "Renders an answer card of a card template as an A4 page image: blank, or\n"
           "filled in from a marks file as a pencil would fill it.\n"
           "\n"
           "  --template NAME-or-PATH  a template name of the data folder (\"Exam50\")\n"
           "                           or the path of a .DTK file\n"
           "  --out FILE               the image to write: .png, .jpg/.jpeg or .bmp\n"
           "  --dpi N                  resolution, 10..1200 (default 300)\n"
           "  --marks FILE.json        what to fill in (see below); without it the card\n"
           "                           is blank\n"
           "  --darkness X             pencil darkness 0..1 (default 1; 0.5 is light)\n"
           "  --colour                 print the bubbles in red, as cards are printed\n"
           "  --quality N              JPEG quality 1..100 (default 90)\n"
           "  --data DIR               the data folder (default: beside the program, or\n"
           "                           the user's data folder)\n"
           "\n"
           "The marks file is a JSON object; every key is optional:\n"
           "  {\"exam_number\": \"20261234\",\n"
           "   \"answers\": [\"1\", \"\", \"24\"],\n"
           "   \"items\": [[[1], [3]], [[2]]]}\n"
           "  exam_number  one character per digit; a character that is not a digit\n"
           "               leaves that digit blank\n"
           "  answers      per question, the marked option numbers as digits: \"24\"\n"
           "               marks options 2 and 4 (B and D); \"\" leaves it unanswered\n"
           "  items        per additional item, per field, the marked option numbers\n"
           "               1..K of that field\n"
           "\n"
           "With --pdf FILE.pdf instead of --out the card is written as a PDF page at\n"
           "print resolution ('card --pdf --help' lists its options).\n"
           "\n"
           "Exit status: 0 written, 1 failure (message on standard error), 2 usage.\n";
}

int RunCard(const Args& args)
{
    // An argument equal to "--pdf" anywhere hands the whole argument list to the PDF command
    // before any parsing here, so its options and help apply instead.
    if (WantsCardPdf(args))
        return RunCardPdf(args);
    std::string templateArgument, out, marksFile;
    std::optional<fs::path> data;
    RenderOptions options;
    int quality = kDefaultJpegQuality;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(CardHelp(), stdout);
            return 0;
        }
        // The only option without a value, and both spellings are accepted.
        if (arg == "--colour" || arg == "--color") {
            options.colour = true;
            continue;
        }
        // Every other argument must be followed by a value, so a trailing unknown word is reported
        // as needing a value.
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "tallyon-batch card: '%s' needs a value or is unknown\n\n%s", arg.c_str(), CardHelp());
            return 2;
        }
        const std::string& value = args[++i];
        if (arg == "--template") {
            templateArgument = value;
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--marks") {
            marksFile = value;
        } else if (arg == "--data") {
            data = fs::path(value);
        } else if (arg == "--dpi" || arg == "--darkness" || arg == "--quality") {
            // The three numeric options share one parse, and each range check includes both ends.
            const auto number = ParseDouble(value);
            if (!number)
                return Fail(arg + " needs a number, not '" + value + "'");
            if (arg == "--dpi") {
                if (*number < 10 || *number > 1200)
                    return Fail("--dpi must lie between 10 and 1200");
                options.dpi = *number;
            } else if (arg == "--darkness") {
                if (*number < 0 || *number > 1)
                    return Fail("--darkness must lie between 0 and 1");
                options.markDarkness = *number;
            } else {
                if (*number < 1 || *number > 100)
                    return Fail("--quality must lie between 1 and 100");
                // Truncates toward zero, so 90.7 gives quality 90.
                quality = static_cast<int>(*number);
            }
        } else {
            std::fprintf(stderr, "tallyon-batch card: unknown option '%s'\n\n%s", arg.c_str(), CardHelp());
            return 2;
        }
    }
    // Missing required options print the help text and return 2, unlike the checks below, which
    // return 1.
    if (templateArgument.empty() || out.empty()) {
        std::fprintf(stderr, "tallyon-batch card: --template and --out are required\n\n%s", CardHelp());
        return 2;
    }
    // extension() keeps the dot, and lowercasing lets "CARD.JPG" pass the check below.
    const std::string extension = Lower(fs::path(out).extension().string());
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg" && extension != ".bmp")
        return Fail("the output file must end in .png, .jpg, .jpeg or .bmp: " + out);

    // The template is loaded before the marks file, so a bad template is reported even when the
    // marks are also bad.
    auto loaded = LoadTemplateArgument(templateArgument, data);
    if (!loaded)
        return Fail(loaded.error().detail);
    auto marks = LoadMarksFile(marksFile);
    if (!marks)
        return Fail(marks.error().detail);

    // The card is rendered once and then written in the format chosen by the extension.
    const Image image = RenderCard(*loaded, *marks, options);
    Result<void> written;
    // PNG and BMP are written straight from the image view, and the quality option is ignored for
    // them.
    if (extension == ".png") {
        written = SavePng(image.view(), out);
    } else if (extension == ".bmp") {
        written = SaveBmp24(image.view(), out);
    } else {
        // JPEG is encoded in memory first, so an encoding failure and a write failure produce
        // different messages.
        auto jpeg = EncodeJpegPlatform(image.view(), quality);
        if (!jpeg)
            return Fail("cannot encode the JPEG: " + jpeg.error().detail);
        written = WriteImageFile(out, *jpeg);
    }
    // Every write failure exits with 1, and the message names the output file.
    if (!written)
        return Fail("cannot write " + out + ": " + written.error().detail);
    return 0;
}

} // namespace tallyon::cli
