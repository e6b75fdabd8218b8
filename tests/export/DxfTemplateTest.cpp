#include "export/DxfFixedText.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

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

// Every drawing carries the templates' lines as they are, and nothing else
// reads them back, so an edit of a header value or a stripped trailing blank
// (a linetype's pattern text) would change every drawing with all other
// tests green. Edit them only on purpose: open a drawing written with the
// new templates in the CAD programs the users have and in ezdxf
// (tests/export/dxf_read.py), then take the new hash here, the SHA-256 of
// the template's lines each ended with CR LF as the writer ends them:
//   python3 -c 'import hashlib,sys; l=open(sys.argv[1],"rb").read().split(b"\n");
//     l=l[:-1] if l[-1]==b"" else l; print(hashlib.sha256(b"".join(x+b"\r\n" for x in l)).hexdigest())' FILE
TEST(DxfTemplate, DrawingHeadAndTailAreTheReviewedBytes)
{
    const auto hash = [](std::span<const std::string_view> lines) {
        QCryptographicHash sha(QCryptographicHash::Sha256);
        for (const std::string_view line : lines) {
            sha.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
            sha.addData(QByteArrayView("\r\n"));
        }
        return sha.result().toHex().toStdString();
    };
    EXPECT_EQ(hash(kv::dxf::HeadLines()), "e38018acb144fed3863412969f7faecb2c2a798d1759f882fcf8daceead5334a")
        << "resources/dxf/drawing-head.dxf changed: see above before taking the new hash";
    EXPECT_EQ(hash(kv::dxf::TailLines()), "2e63218603453dee94870bae390d7588ae8e674b9bb1066c4fe39f0987e70ae7")
        << "resources/dxf/drawing-tail.dxf changed: see above before taking the new hash";
}
