// tallyon-batch read: reads card images and prints one JSON object per image,
// in the order the images were given, whatever the number of threads.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "common/text.h"
#include "grading/ordered_reader.h"
#include "imaging/card_pages.h"
#include "imaging/decode_limits.h"
#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "shell/data_folder.h"
#include "template/card_template.h"

namespace tallyon::cli {

namespace fs = std::filesystem;

// The text printed for --help and printed again after every usage error.
const char* ReadHelp()
{
    return "Usage: tallyon-batch read --template NAME-or-PATH [--data DIR] [--jobs N] [--timing]\n"
           "                          [--grid projective|exact] FILE-or-FOLDER...\n"
           "\n"
           "Reads answer-card images (JPEG, BMP or PNG; a folder gives its images sorted by\n"
           "name) and prints one JSON object per image to standard output, in input order:\n"
           "each page of a PDF or TIFF file is one card, named FILE#1, FILE#2, ...\n"
           "  {\"image\": \"cards/001.jpg\", \"status\": \"ok\", \"exam_number\": \"20261234\",\n"
           "   \"answers\": [\"1\", \"\", \"24\"], \"items\": [\"07\"]}\n"
           "  {\"image\": \"cards/002.jpg\", \"status\": \"unreadable\", \"reason\": \"...\"}\n"
           "An answer lists the marked options as digits (\"24\" = B and D, \"\" = none), one per\n"
           "question of the template; an exam number is \"0\" when a digit is unclear.\n"
           "A card read also gets \"quality\" (0..1: how cleanly its marks and blanks separate),\n"
           "\"review\" and its \"doubtful\" places: {\"exam_number\": [digit positions],\n"
           "\"answers\": [question numbers], \"items\": [item numbers]}, all counted from 1; a card\n"
           "that does not look like a card of the template also gets a \"reason\".\n"
           "\n"
           "Options:\n"
           "  --template NAME-or-PATH  the card template: a name in the data folder's DaTiKa\n"
           "                           folder, or the path of a .DTK file\n"
           "  --data DIR               the data folder (default: beside the program, else the\n"
           "                           user's data folder)\n"
           "  --jobs N                 read on N threads (default: the number of cores); the\n"
           "                           output is the same for every N\n"
           "  --timing                 print the median milliseconds per card for decoding and\n"
           "                           for recognition to standard error\n"
           "  --grid projective|exact  how cell centres are placed between the frame corners.\n"
           "                           projective (the default) fits the frame sides again\n"
           "                           between their corners and maps the grid onto the frame\n"
           "                           in perspective, which reads cards photographed at an angle;\n"
           "                           exact uses the timing tables with linearly growing pitch,\n"
           "                           for readings identical to the original arithmetic\n"
           "\n"
           "Exit status: 0 when every image was processed (unreadable cards are reported in\n"
           "the output), 1 when the template or a folder cannot be read, 2 for a usage error.\n";
}

namespace {

// More threads than this only cost memory: each holds one decoded image.
constexpr int kMaxJobs = 256;

// ParseArguments fills this; jobs stays 0 unless --jobs was given, and RunRead turns 0 into the
// core count. The inputs keep their command-line order, which sets the output order.
struct ReadArguments {
    std::string templateName;
    std::optional<fs::path> dataFolder;
    int jobs = 0; // 0: the number of cores
    bool timing = false;
    GridModel grid = GridModel::Projective;
    std::vector<std::string> inputs;
};

// Writes the message and then the whole help to standard error; 2 is the usage exit status the
// help promises.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch read: %s\n\n%s", message.c_str(), ReadHelp());
    return 2;
}

// Parses the arguments; returns an exit code when the command should stop.
std::optional<int> ParseArguments(const Args& args, ReadArguments& out)
{
    // A single pass, so options and inputs may be mixed freely; a repeated option overwrites its
    // earlier value. --help exits 0 where it stands, but an error in an earlier argument has
    // already returned.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i so the option's value is consumed here and never taken as an input; an option
        // in last place gets nullopt and so "needs a value".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(ReadHelp(), stdout);
            return 0;
        }
        if (arg == "--timing") {
            out.timing = true;
        } else if (arg == "--template" || arg == "--data" || arg == "--jobs" || arg == "--grid") {
            const auto v = value();
            if (!v)
                return UsageError(arg + " needs a value");
            if (arg == "--template") {
                out.templateName = *v;
            } else if (arg == "--data") {
                out.dataFolder = fs::path(*v);
            } else if (arg == "--jobs") {
                int jobs = 0;
                // The end check rejects partly numeric text: "4x" stops at 'x', so end is short of
                // the string's end. "-3" parses but fails jobs < 1, and "300" fails the kMaxJobs
                // limit.
                const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), jobs);
                if (error != std::errc() || end != v->data() + v->size() || jobs < 1 || jobs > kMaxJobs)
                    return UsageError("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '"
                                      + *v + "'");
                out.jobs = jobs;
            } else if (*v == "projective") {
                out.grid = GridModel::Projective;
            } else if (*v == "exact") {
                out.grid = GridModel::Exact;
            } else {
                return UsageError("--grid is projective or exact, not '" + *v + "'");
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return UsageError("unknown option '" + arg + "'");
        } else {
            out.inputs.push_back(arg);
        }
    }
    // Checked after the loop, so --template may come after the files.
    if (out.templateName.empty())
        return UsageError("--template is required");
    if (out.inputs.empty())
        return UsageError("no image files or folders given");
    return std::nullopt;
}

Result<CardTemplate> LoadTemplateArgument(const ReadArguments& args)
{
    // A name with '/' or ending in .DTK (any case) is tried as a file first. If no such regular
    // file exists, for example "exam.dtk" missing from the current folder, the same text is looked
    // up as a template name in the data folder.
    const fs::path asPath(args.templateName);
    // The error_code overload keeps is_regular_file from throwing; an error just counts as "not a
    // file".
    std::error_code error;
    const bool pathLike = args.templateName.find('/') != std::string::npos
        || EndsWithIgnoreCase(args.templateName, ".DTK");
    if (pathLike && fs::is_regular_file(asPath, error))
        return LoadCardTemplateFile(asPath);
    const fs::path program = ProgramFile();
    const DataFolder data = DataFolder::Locate(program, args.dataFolder, InstalledSkeleton(program));
    return LoadCardTemplate(data.root(), args.templateName);
}

// Used only to filter folder listings, with a case-blind extension check, so "A.JPG" counts. A
// file named directly on the command line is not filtered here.
bool IsCardImageName(const fs::path& file)
{
    const std::string ext = file.extension().string();
    return EqualsIgnoreCase(ext, ".jpg") || EqualsIgnoreCase(ext, ".jpeg") || EqualsIgnoreCase(ext, ".bmp")
        || EqualsIgnoreCase(ext, ".png") || IsCardDocumentName(file);
}

// The images to read, in order: files as given, folders' images sorted by name.
bool CollectImages(const std::vector<std::string>& inputs, std::vector<std::string>& images)
{
    // Becomes false only when a folder cannot be listed. The other inputs are still collected and
    // read, and RunRead then exits 1.
    bool ok = true;
    for (const std::string& input : inputs) {
        std::error_code error;
        // Anything that is not a directory, including a path that does not exist, is passed to
        // ExpandCardPages as a file.
        if (!fs::is_directory(input, error)) {
            for (const fs::path& page : ExpandCardPages(input))
                images.push_back(page.string());
            continue;
        }
        std::vector<std::string> names;
        // Iteration stops at the first listing error. The names gathered so far are then dropped
        // by the continue below, so a folder that fails partway contributes no images.
        for (fs::directory_iterator it(input, error), end; !error && it != end; it.increment(error)) {
            // A separate error_code, so an entry whose type cannot be read is skipped without
            // ending the listing.
            std::error_code typeError;
            if (it->is_regular_file(typeError) && IsCardImageName(it->path()))
                names.push_back(it->path().filename().string());
        }
        if (error) {
            std::fprintf(stderr, "tallyon-batch read: cannot list the folder '%s': %s\n", input.c_str(),
                         error.message().c_str());
            ok = false;
            continue;
        }
        // std::sort compares bytes, so "10.jpg" sorts before "2.jpg" and upper case before lower
        // case.
        std::sort(names.begin(), names.end());
        // The printed image names keep the folder as typed: "cards" and "cards/" both give
        // "cards/001.jpg".
        const std::string prefix = (input.back() == '/') ? input : input + "/";
        for (const std::string& name : names)
            for (const fs::path& page : ExpandCardPages(prefix + name))
                images.push_back(page.string());
    }
    return ok;
}

std::string FailureText(const Failure& failure)
{
    return failure.detail.empty() ? FailureCodeName(failure.code) : failure.detail;
}

// The JSON object of one card, without the newline.
std::string CardLine(const std::string& image, const CardReading& reading)
{
    // An unreadable card gets only image, status and reason. A card read gets its fields in a
    // fixed order, with the doubt fields after items.
    std::string line = "{\"image\": ";
    AppendJsonString(line, image);
    if (!reading.success) {
        line += ", \"status\": \"unreadable\", \"reason\": ";
        AppendJsonString(line, FailureText(reading.failure));
        line += '}';
        return line;
    }
    line += ", \"status\": \"ok\", \"exam_number\": ";
    AppendJsonString(line, reading.examNumber);
    line += ", \"answers\": ";
    AppendJsonArray(line, reading.answers);
    line += ", \"items\": ";
    AppendJsonArray(line, reading.items);
    AppendDoubtFields(line, reading.doubt);
    line += '}';
    return line;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    // steady_clock, so a change of the wall clock during a run cannot make a time negative.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Decode and recognition times of the cards decoded, from every reading thread.
struct Timings {
    // The reader lambda runs on several threads at once, so both pushes happen under one lock.
    // decode and recognition therefore always have the same length.
    std::mutex mutex;
    std::vector<double> decode, recognition;
};

// Takes a copy so sorting leaves the caller's vector alone. An empty list gives 0, so --timing
// with no decoded card prints 0.000. Example: {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) /
// 2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

// The order is: arguments, template, image list, reading, timing summary. A template that fails to
// load ends the run with 1 before any image is listed.
int RunRead(const Args& rawArgs)
{
    ReadArguments args;
    if (const auto stop = ParseArguments(rawArgs, args))
        return *stop;

    const Result<CardTemplate> loaded = LoadTemplateArgument(args);
    if (!loaded) {
        std::fprintf(stderr, "tallyon-batch read: cannot load the template '%s': %s\n", args.templateName.c_str(),
                     FailureText(loaded.error()).c_str());
        return 1;
    }
    const CardTemplate& cardTemplate = *loaded;

    std::vector<std::string> images;
    const bool listed = CollectImages(args.inputs, images);

    ReadOptions options;
    options.grid = args.grid;
    // hardware_concurrency may return 0, so at least 1 is used.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Threads are capped at the number of images. With 8 cores and 3 images, 3 are used; with no
    // images the bound is max(1, 0) = 1.
    const int jobs = std::clamp(args.jobs > 0 ? args.jobs : cores, 1, std::max<int>(1, static_cast<int>(images.size())));

    // The shared ordered reader: the output is that of one thread reading the
    // cards in order, whatever the number of threads.
    Timings timings;
    OrderedReadOptions run;
    // Without --timing, run is passed with no reader set.
    if (args.timing)
        run.reader = [&timings](const fs::path& image, const CardTemplate& t, const ReadOptions& o, Orientation previous) {
            // Declared before decoded, so it is destroyed after it.
            const DecodeBudgetScope budget; // the picture stays counted while the card is read
            const auto decodeStart = std::chrono::steady_clock::now();
            Result<Image> decoded = LoadImage(image, LoadOptions{.grey = true});
            const double decodeMs = MillisecondsSince(decodeStart);
            // A picture that fails to decode still yields a reading carrying the failure and the
            // previous orientation. It records no times, so the summary's "decoded" count leaves
            // it out.
            if (!decoded) {
                CardReading reading;
                reading.orientation = previous;
                reading.failure = decoded.error();
                return reading;
            }
            const auto readStart = std::chrono::steady_clock::now();
            CardReading reading = ReadCard(decoded->view(), t, o, previous);
            const double recognitionMs = MillisecondsSince(readStart);
            // The lock is taken only after both clocks are read, so time spent waiting for it is
            // not counted.
            std::lock_guard lock(timings.mutex);
            timings.decode.push_back(decodeMs);
            timings.recognition.push_back(recognitionMs);
            return reading;
        };
    // The index i given to the callback indexes images as well, which supplies the printed name.
    std::vector<fs::path> paths(images.begin(), images.end());
    // Each line is flushed at once, so a program reading the output sees every card as soon as it
    // is written.
    ReadCardsInOrder(paths, cardTemplate, options, jobs, {}, [&](std::size_t i, CardReading& reading) {
        const std::string line = CardLine(images[i], reading);
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return true;
    }, run);
    const std::vector<double>& decodeTimes = timings.decode;
    const std::vector<double>& recognitionTimes = timings.recognition;

    if (args.timing) {
        // "cards" counts pages after PDF or TIFF expansion; "decoded" counts only those whose
        // picture loaded.
        std::fprintf(stderr, "cards: %zu (%zu decoded), threads: %d\n", images.size(), decodeTimes.size(), jobs);
        std::fprintf(stderr, "decoding:    median %.3f ms per card\n", Median(decodeTimes));
        std::fprintf(stderr, "recognition: median %.3f ms per card\n", Median(recognitionTimes));
    }
    // Unreadable cards do not change the status; only a folder that could not be listed gives 1.
    return listed ? 0 : 1;
}

} // namespace tallyon::cli
