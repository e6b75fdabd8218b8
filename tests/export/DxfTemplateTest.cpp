#include "export/DxfFixedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The drawing templates are data that anyone may edit: a placeholder the
// writer does not know would drop its lines from every drawing unnoticed.
TEST(DxfTemplate, PlaceholdersAreTheOnesTheWriterFillsInOrder)
{
    std::vector<std::string> names;
    for (const std::string_view line : kv::dxf::HeadLines()) {
        if (!kv::dxf::PlaceholderName(line).empty()) {
            names.emplace_back(kv::dxf::PlaceholderName(line));
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"LASTSAVEDBY", "EXTMIN", "EXTMAX", "HANDSEED", "INSUNITS", "LAYERS", "PEURL"}));
    for (const std::string_view line : kv::dxf::TailLines()) {
        EXPECT_TRUE(kv::dxf::PlaceholderName(line).empty()) << line;
    }
    // Values that look almost like a placeholder stay text.
    for (const char *line : {"{{}}", "{{NAME}", "{NAME}}", " {{NAME}}", ""}) {
        EXPECT_TRUE(kv::dxf::PlaceholderName(line).empty()) << line;
    }
    ASSERT_FALSE(kv::dxf::TailLines().empty());
    EXPECT_EQ(kv::dxf::HeadLines().front(), "0");
    EXPECT_EQ(kv::dxf::TailLines().back(), "EOF");
}
