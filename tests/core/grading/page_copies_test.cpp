// The copies a results set keeps of cards that are pages of a PDF file:
// written by every save, named by the set and the page, and the pictures the
// set shows once the PDF is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/grading/bench_fixture.h"
#include "grading/page_copies.h"
#include "imaging/card_pages.h"
#include "imaging/image_loader.h"
#include "imaging/page_pictures.h"
#include "support/page_documents.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

using test::FakeCard;
using test::ScriptedPrompter;

struct Bench {
    test::DataDir data;
    test::FakeReader fake;
    Workbench bench{data.folder(), test::TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;
    fs::path pdf = data / "cards/scan.pdf";

    Bench()
    {
        test::WriteFile(data / "ShiJuan/k.CHO", test::QuizKeyText(2, {"1", "2"}));
        bench.initialiseFileLists("1", "-1", prompter);
        for (const char* page : {"scan.pdf#1", "scan.pdf#2"}) {
            FakeCard card;
            card.examNumber = std::string("10") + page[9];
            card.answers = {"1", "2"};
            fake.cards[page] = card;
        }
    }
    fs::path page(int number) const { return CardPageName(pdf, number); }
    fs::path copy(std::string_view set, int number) const { return data / "Bmp" / PageCopyName(set, page(number)); }
};

// A picture with a pattern of its own, so a wrong page shows.
Image Pattern(int seed)
{
    Image image(400, 300, PixelFormat::Grey8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.row(y)[x] = static_cast<std::uint8_t>((x * (3 + seed) + y * 7 * seed) & 0xFF);
    return image;
}

std::string Jpeg(int seed)
{
    auto bytes = EncodeJpegPlatform(Pattern(seed).view(), 90);
    EXPECT_TRUE(bytes);
    return std::string(bytes->begin(), bytes->end());
}

bool SamePixels(const Result<Image>& a, const Result<Image>& b)
{
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return false;
    for (int y = 0; y < a->height(); ++y)
        if (!std::equal(a->row(y), a->row(y) + a->width(), b->row(y)))
            return false;
    return true;
}

int EntryOf(const Workbench& bench, const std::string& name)
{
    const auto& entries = bench.resultsFiles().entries();
    const auto found = std::find(entries.begin(), entries.end(), name);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

TEST(PageCopies, ASavedSetShowsItsPagesAfterThePdfIsGone)
{
    Bench b;
    test::WriteFile(b.pdf, test::MakeScanPdf({{Jpeg(1), 400, 300, true}, {Jpeg(2), 400, 300, true}}));

    // One file from the grade-one-file dialog gives a card per page.
    const RunSummary run = b.bench.gradeImageFile(b.pdf, b.prompter);
    EXPECT_EQ(run.recognised, 2);
    ASSERT_EQ(b.bench.gradingList().rowCount(), 2);
    EXPECT_EQ(b.bench.gradingList().card(1).image, b.page(1).string());
    EXPECT_EQ(b.bench.gradingList().card(2).image, b.page(2).string());
    ASSERT_TRUE(b.bench.saveResultsNamed("Class3"));

    // The set still names the pages, in the same quoted fields as before.
    const std::string jan = test::ReadFile(b.data / "ChengJi/Class3.JAN");
    EXPECT_EQ(jan.rfind("\"" + b.page(1).string() + "\",\"Normal\",\"101\",", 0), 0u) << jan;
    EXPECT_NE(jan.find("\r\n\"" + b.page(2).string() + "\",\"Normal\",\"102\","), std::string::npos) << jan;
    EXPECT_EQ(jan.find("Bmp"), std::string::npos);
    // A scanned page is kept as its own JPEG bytes.
    EXPECT_EQ(test::ReadFile(b.copy("Class3", 1)), Jpeg(1));
    EXPECT_EQ(test::ReadFile(b.copy("class3", 2)), Jpeg(2)) << "set names are matched without regard to case";

    fs::remove(b.pdf);
    // As after a restart: a new workbench loads the set.
    test::FakeReader fake;
    Workbench again(b.data.folder(), test::TestStatusTexts(), fake.reader());
    again.initialiseFileLists("1", "-1", b.prompter);
    const Result<Image> missing = again.loadCardPicture(b.page(1));
    EXPECT_FALSE(missing) << "no set selected, no copy to turn to";
    ASSERT_TRUE(again.selectResultsFile(EntryOf(again, "Class3.CHO"), b.prompter));
    for (int row = 1; row <= 2; ++row) {
        const fs::path image = again.gradingList().card(row).image;
        EXPECT_EQ(image, b.page(row));
        EXPECT_EQ(again.cardPictureFile(image), b.copy("Class3", row));
        const std::string jpeg = Jpeg(row);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
        EXPECT_TRUE(SamePixels(again.loadCardPicture(image), DecodeImage(bytes))) << row;
    }

    // Reading the cards again reads the copies: the pages keep their names
    // and their readings instead of turning unreadable.
    for (int row = 1; row <= 2; ++row) {
        FakeCard card;
        card.examNumber = "10" + std::to_string(row);
        card.answers = {"1", "2"};
        fake.cards[b.copy("Class3", row).filename().string()] = card;
    }
    b.prompter.calls.clear();
    again.gradeAllAgain(b.prompter);
    again.regradeSelected(2, b.prompter);
    EXPECT_EQ(b.prompter.calls, (std::vector<std::string>{"notice:YUEJUANCHULIWANBI", "notice:YUEJUANCHULIWANBI"}));
    EXPECT_EQ(fake.readsOf(b.copy("Class3", 1).filename().string()), 1);
    EXPECT_EQ(fake.readsOf(b.copy("Class3", 2).filename().string()), 2);
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(again.gradingList().card(row).image, b.page(row).string());
        EXPECT_EQ(again.gradingList().card(row).status, GradingStatus::Normal) << row;
    }

    // The set saves again without its PDF, and under another name its copies
    // go with it.
    ASSERT_TRUE(again.saveResultsNamed("Class3"));
    ASSERT_TRUE(again.saveResultsNamed("Later"));
    EXPECT_EQ(test::ReadFile(b.copy("Later", 2)), Jpeg(2));
    EXPECT_EQ(test::ReadFile(b.data / "ChengJi/Later.JAN"), jan);
}

TEST(PageCopies, ASaveThatCannotKeepAPageSaysSoAndKeepsTheSet)
{
    Bench b;
    test::WriteFile(b.pdf, test::MakeScanPdf({{Jpeg(1), 400, 300, true}, {Jpeg(2), 400, 300, true}}));
    b.bench.gradeImageFile(b.pdf, b.prompter);
    test::WriteFile(b.data / "cards/plain.jpg", Jpeg(4));
    b.fake.cards["plain.jpg"] = b.fake.cards["scan.pdf#1"];
    b.bench.gradeImageFile(b.data / "cards/plain.jpg", b.prompter);
    // A file where the picture folder should be: no copy can be written.
    fs::remove_all(b.data / "Bmp");
    test::WriteFile(b.data / "Bmp", "not a folder");

    const Result<void> saved = b.bench.saveResultsNamed("Class3");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().languageKey, kPageCopiesMissingKey);
    EXPECT_NE(saved.error().detail.find(b.page(1).string() + ": "), std::string::npos) << saved.error().detail;
    EXPECT_NE(saved.error().detail.find(b.page(2).string() + ": "), std::string::npos) << saved.error().detail;
    EXPECT_TRUE(fs::exists(b.data / "ChengJi/Class3.JAN")) << "the set itself is saved";

    // The desktop's save as says so before it says the set was saved.
    b.prompter.calls.clear();
    b.prompter.texts = {"Other"};
    EXPECT_TRUE(b.bench.saveResultsAs(b.prompter));
    ASSERT_GE(b.prompter.calls.size(), 3u);
    EXPECT_EQ(b.prompter.calls[1].rfind("message:YEMIANTUXIANGWEIBAOCUN|\n\n" + b.page(1).string(), 0), 0u)
        << b.prompter.calls[1];
    EXPECT_EQ(b.prompter.calls[2], "message:WENJIANYIBAOCUN");

    // With the folder back but the PDF gone and no copy made, the pages are
    // still named; the plain picture needs no copy.
    fs::remove(b.data / "Bmp");
    fs::create_directories(b.data / "Bmp");
    fs::remove(b.pdf);
    const Result<void> again = b.bench.saveResultsNamed("Class3");
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().detail.find(b.page(2).string() + ": the document is missing"), std::string::npos)
        << again.error().detail;
    EXPECT_TRUE(fs::is_empty(b.data / "Bmp"));
}

TEST(PageCopies, ACopyIsRenderedAgainOnlyWhenItsDocumentChanged)
{
    Bench b;
    test::WriteFile(b.pdf, test::MakeScanPdf({{Jpeg(1), 400, 300, true}}));
    b.bench.gradeImageFile(b.pdf, b.prompter);
    ASSERT_TRUE(b.bench.saveResultsNamed("Class3"));
    const fs::path copy = b.copy("Class3", 1);
    ASSERT_EQ(test::ReadFile(copy), Jpeg(1));

    // A copy newer than its PDF is left as it is by the next save.
    test::WriteFile(copy, "kept");
    ASSERT_TRUE(b.bench.saveResultsNamed("Class3"));
    EXPECT_EQ(test::ReadFile(copy), "kept");

    // A PDF changed after the copy was made gives the copy anew.
    test::WriteFile(b.pdf, test::MakeScanPdf({{Jpeg(3), 400, 300, true}}));
    fs::last_write_time(b.pdf, fs::last_write_time(copy) + std::chrono::seconds(5));
    ASSERT_TRUE(b.bench.saveResultsNamed("Class3"));
    EXPECT_EQ(test::ReadFile(copy), Jpeg(3));
}

} // namespace
} // namespace tallyon
