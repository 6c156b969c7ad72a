// tallyon-batch card --pdf: an answer card as a PDF page, drawn at print
// resolution from the card layout, blank or filled in from a marks file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/card_inputs.h"
#include "template/card_template.h"

#ifdef TALLYON_HAVE_CARD_PDF
#include <QGuiApplication>

#include "reports/card_pdf.h"
#endif

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

// Used after parsing: the error is printed without the help text, and the exit code is 1.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch card --pdf: %s\n", message.c_str());
    return 1;
}

// Used for option errors: the message is followed by the PDF help text, and the exit code is 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch card --pdf: %s\n\n%s", message.c_str(), CardPdfHelp());
    return 2;
}

} // namespace

const char* CardPdfHelp()
{
    return "Usage: tallyon-batch card --template NAME-or-PATH --pdf FILE.pdf [OPTIONS]\n"
           "\n"
           "Writes an answer card of a card template as one A4 PDF page, drawn at\n"
           "print resolution: print it at 100 % (no fitting) for cards the program\n"
           "reads exactly.\n"
           "\n"
           "  --template NAME-or-PATH  a template name of the data folder or a .DTK file\n"
           "  --pdf FILE.pdf           the PDF file to write\n"
           "  --marks FILE.json        marks to fill in (the format of 'card --help');\n"
           "                           without it the card is blank\n"
           "  --darkness X             pencil darkness 0..1 of the marks (default 1)\n"
           "  --grey                   grey bubbles instead of red ones\n"
           "  --data DIR               the data folder\n"
           "\n"
           "Exit status: 0 written, 1 failure (message on standard error), 2 usage.\n";
}

// Matches only the exact argument "--pdf", and does so even when it appears as another option's
// value.
bool WantsCardPdf(const Args& args)
{
    for (const std::string& arg : args)
        if (arg == "--pdf")
            return true;
    return false;
}

int RunCardPdf(const Args& args)
{
    std::string templateArgument, pdf, marksFile;
    std::optional<fs::path> data;
    double darkness = 1.0;
    // Bubbles are coloured unless --grey or --gray is given.
    bool colour = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(CardPdfHelp(), stdout);
            return 0;
        }
        if (arg == "--grey" || arg == "--gray") {
            colour = false;
            continue;
        }
        // Every option other than the grey flag and help needs the argument that follows it.
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        const std::string& value = args[++i];
        if (arg == "--template") {
            templateArgument = value;
        } else if (arg == "--pdf") {
            pdf = value;
        } else if (arg == "--marks") {
            marksFile = value;
        } else if (arg == "--data") {
            data = fs::path(value);
        } else if (arg == "--darkness") {
            char* end = nullptr;
            darkness = std::strtod(value.c_str(), &end);
            // *end rejects trailing text such as "0.5x". The negated range test also rejects NaN,
            // because every comparison with NaN is false.
            if (value.empty() || *end != '\0' || !(darkness >= 0 && darkness <= 1))
                return Fail("--darkness needs a number between 0 and 1, not '" + value + "'");
        } else {
            return Usage("unknown option '" + arg + "'");
        }
    }
    if (templateArgument.empty() || pdf.empty())
        return Usage("--template and --pdf are required");

    // The template and the marks are read and checked the same way in every build, before the PDF
    // support is tested.
    auto loaded = LoadTemplateArgument(templateArgument, data);
    if (!loaded)
        return Fail(loaded.error().detail);
    auto marks = LoadMarksFile(marksFile);
    if (!marks)
        return Fail(marks.error().detail);

#ifdef TALLYON_HAVE_CARD_PDF
    // Text needs the font system of a GUI application; no window is shown.
    static int argc = 3;
    // Static storage, because QGuiApplication keeps the argc and argv it is given for its whole
    // lifetime; "-platform offscreen" selects the offscreen platform plugin.
    static char name[] = "tallyon-batch", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    std::optional<QGuiApplication> application;
    // An existing application is reused, and one created here is destroyed when the optional
    // leaves scope at return.
    if (!QGuiApplication::instance())
        application.emplace(argc, argv);
    app::CardPdfOptions options;
    options.colour = colour;
    options.markDarkness = darkness;
    // Any failure while writing the PDF exits with 1 and prints its detail.
    if (auto written = app::WriteCardPdf(*loaded, pdf, *marks, options); !written)
        return Fail(written.error().detail);
    return 0;
#else
    (void)colour;
    (void)darkness;
    // In builds without PDF support, the parsed colour and darkness are unused, and the command
    // fails after its inputs have loaded.
    return Fail("this build has no PDF output (it was built without the desktop program's Qt libraries)");
#endif
}

} // namespace tallyon::cli
