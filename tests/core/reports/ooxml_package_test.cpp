/*
 * Tests the package wrapper against the shipped workbook template. A round trip through toBytes
 * and Open must keep every part name and every byte, with "[Content_Types].xml" listed first.
 * Truncated or foreign input must fail with BadFormat and a non-empty detail. Relationship targets
 * resolve against their source part. SetContentType rewrites a part's entry and fails once the
 * content-types part is gone.
 */
#include <gtest/gtest.h>

#include "reports/ooxml_package.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

// Reads the template from the source tree, so every test here needs that file to be present.
std::string WorkbookTemplate()
{
    return test::ReadFile(test::SourceDir() / "install" / "sys" / "Score.xltx");
}

TEST(OoxmlPackage, WritesBackEveryPartAsItWas)
{
    auto package = OoxmlPackage::Open(WorkbookTemplate());
    ASSERT_TRUE(package) << package.error().detail;
    package->setPart("xl/extra.xml", "<x/>");
    auto bytes = package->toBytes();
    ASSERT_TRUE(bytes);
    auto again = OoxmlPackage::Open(*bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->partNames(), package->partNames());
    for (const std::string& name : package->partNames())
        EXPECT_EQ(*again->part(name), *package->part(name)) << name;
    // The content-types part must come first in the rebuilt package's part order.
    EXPECT_EQ(again->partNames().front(), "[Content_Types].xml");
}

TEST(OoxmlPackage, RefusesWhatIsNoPackage)
{
    const std::string good = WorkbookTemplate();
    // Inputs are an empty string, plain text, a package cut in half, and a package missing its
    // first 100 bytes.
    const std::string kInputs[] = {"", "just some text", good.substr(0, good.size() / 2), good.substr(100)};
    for (const std::string& input : kInputs) {
        auto package = OoxmlPackage::Open(input);
        ASSERT_FALSE(package) << input.size();
        EXPECT_EQ(package.error().code, FailureCode::BadFormat);
        EXPECT_FALSE(package.error().detail.empty());
    }
}

TEST(OoxmlPackage, ResolvesRelationshipTargets)
{
    struct Case { const char* source; const char* target; const char* part; };
    // Targets are relative to the source part's folder. A leading "/" makes a target
    // package-absolute, ".." steps up a folder and "." stays put, and an empty source stands for
    // the package root. For example, "xl/worksheets/sheet1.xml" plus "../drawings/d1.xml" gives
    // "xl/drawings/d1.xml".
    const Case kCases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/d1.xml", "xl/drawings/d1.xml"},
        {"", "word/document.xml", "word/document.xml"},
        {"word/document.xml", "./footer1.xml", "word/footer1.xml"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ResolvePartName(c.source, c.target), c.part) << c.source << " + " << c.target;
    // The relationships part sits in a "_rels" folder beside its source and takes the source's
    // name plus ".rels"; the root's is "_rels/.rels".
    EXPECT_EQ(RelationshipsPartName("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(RelationshipsPartName(""), "_rels/.rels");
}

TEST(OoxmlPackage, ChangesTheContentTypeOfAPart)
{
    auto package = OoxmlPackage::Open(WorkbookTemplate());
    ASSERT_TRUE(package);
    ASSERT_TRUE(SetContentType(*package, "xl/workbook.xml", "type/changed"));
    const std::string& types = *package->part("[Content_Types].xml");
    EXPECT_NE(types.find("PartName=\"/xl/workbook.xml\" ContentType=\"type/changed\""), std::string::npos);
    // The template's original content type for the workbook part must be gone, so the entry was
    // replaced rather than a second one added.
    EXPECT_EQ(types.find("template.main"), std::string::npos);

    package->removePart("[Content_Types].xml");
    // Without a content-types part there is nothing to rewrite, so the call reports failure.
    EXPECT_FALSE(SetContentType(*package, "xl/workbook.xml", "type/changed"));
}

} // namespace
} // namespace tallyon
