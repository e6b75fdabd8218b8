/*
 * Pins the byte layout of the update protocol's mode and module frames and their check values. The
 * tests also fix the range and length checks for block sub-headers read from a memory stream, and
 * the results of the single ID-answer reader under each field spec.
 */
#include "device/IdFields.h"
#include "device/UpdateFrames.h"

#include "MemoryStream.h"
#include "tests/support/PackageBuilder.h"

#include <gtest/gtest.h>

using namespace Device;

TEST(UpdateFrames, ModeFramesCarryTheCheckByteThatCompletesFF)
{
    // Hex digits follow 'S' and the mode letter: length 03, two arguments, then a check byte that
    // brings the sum to FF. Here 03 + 00 + 00 = 03, so the check is FC.
    EXPECT_EQ(ModeFrame('C'), QByteArray("SC030000FC\r\n"));
    // 03 + 01 + 02 = 06, and FF - 06 = F9.
    EXPECT_EQ(ModeFrame('C', 0x01, 0x02), QByteArray("SC030102F9\r\n"));
    EXPECT_EQ(ModeFrame('E'), QByteArray("SE030000FC\r\n"));
    EXPECT_EQ(ModeFrame('V'), QByteArray("SV030000FC\r\n"));
    EXPECT_EQ(ModeFrame('X'), QByteArray("SX030000FC\r\n"));
    EXPECT_EQ(ModeFrame('I'), QByteArray("SI030000FC\r\n"));
    // The check wraps: 03 + FF + FF = 0x201, and 0xFF - 0x01 = 0xFE.
    EXPECT_EQ(ModeFrame('C', 0xFF, 0xFF), QByteArray("SC03FFFFFE\r\n"));
}

TEST(UpdateFrames, ModuleFramesSumToZeroBeforeTheirEnd)
{
    // The frame is 01, the module byte, a two-byte length of zero and a little-endian 16-bit
    // check, ended by 17. 01 + 3B = 3C and 0x10000 - 0x3C = 0xFFC4, sent as C4 FF.
    EXPECT_EQ(ModuleFrame(0x3B), QByteArray::fromHex("013B0000C4FF17"));
    EXPECT_EQ(ModuleFrame(0x38), QByteArray::fromHex("01380000C7FF17"));
    // 01 + 37 + 02 + 00 + AA + BB = 0x19F; 0x10000 - 0x19F = 0xFE61.
    EXPECT_EQ(ModuleFrame(0x37, QByteArray::fromHex("AABB")), QByteArray::fromHex("01370200AABB61FE17"));
}

TEST(UpdateFrames, SubHeaderLengthMustLieIn16To512AndMatchTheText)
{
    const QByteArray text = "S1...";
    struct Case
    {
        std::uint32_t h;
        std::optional<std::uint32_t> lengthField;
        std::uint32_t extra; // block length beyond header and text
        bool accepted;
    };
    // Lengths 16 and 512 are accepted and 15 and 513 refused. A length field of 4 does not match
    // the five-byte text, and one spare byte in the block length leaves the block inconsistent;
    // both are refused.
    const Case cases[] = {
        {16, {}, 0, true}, {512, {}, 0, true}, {15, {}, 0, false}, {513, {}, 0, false},
        {40, {}, 0, true}, {16, 4, 0, false},  {16, {}, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.h);
        const QByteArray block = PackageBuilder::SubHeaderBlock(text, c.h, c.lengthField);
        MemoryStream stream(block + "next");
        SBlockSubHeader header;
        const bool read = ReadBlockSubHeader(stream, std::uint32_t(block.size() + c.extra), header);
        EXPECT_EQ(read, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(header.headerLength, c.h);
            EXPECT_EQ(header.textLength, std::uint32_t(text.size()));
            QByteArray rest(5, '\0');
            // After a successful read the stream sits at the start of the text.
            stream.Read(rest.data(), 5);
            EXPECT_EQ(rest, text);
        }
    }
    // A header cut short.
    MemoryStream shortStream(PackageBuilder::SubHeaderBlock(text, 40).left(30));
    SBlockSubHeader header;
    // Only 30 of the 40 header bytes are present, while the block length claims 45, which is 40
    // plus the text.
    EXPECT_FALSE(ReadBlockSubHeader(shortStream, 45, header));
}

TEST(IdFields, OneReaderServesEveryFamilysAnswerForm)
{
    struct Case
    {
        const char *name;
        QString answer;
        SIdFieldSpec spec;
        IdAnswerResult result;
        const char *fields; // joined by '|'
    };
    SIdFieldSpec module;
    module.skipLeadingSeparator = true;
    // With this mask an answer of only four fields gives MissingFields.
    module.requiredMask = 0x1F;
    // Field 3 must be hex and match the family byte 0x1A passed to the reader: "1B000001" is
    // rejected and "zz" is a bad signature.
    module.signatureField = 3;
    module.serialField = 2;
    // An empty serial field is filled with this placeholder and an empty field 1 becomes "-". With
    // repeatedFill off the serial stays empty and the answer is rejected.
    module.serialPlaceholder = QStringLiteral("RL0X-XXX-XXXX");
    SIdFieldSpec once = module;
    once.repeatedFill = false;
    SIdFieldSpec dle = module;
    // With this set, a leading DLE and "OK!" are removed up to the first field. Without a DLE,
    // "OK!" stays part of field 0 and the answer is still accepted.
    dle.stripDleOk = true;
    // Runs of ';' as one separator, the last field optional.
    SIdFieldSpec runs = once;
    runs.collapseSeparators = true;
    runs.lastOptional = true;
    // Six fields are kept. The sixth may be missing and is then empty, and anything past it is
    // dropped.
    runs.fieldCount = 6;
    const Case cases[] = {
        {"empty fields", QStringLiteral("RK;;;1A000001;1.0"), module, IdAnswerResult::Accepted,
         "RK|-|RL0X-XXX-XXXX|1A000001|1.0"},
        {"one pass", QStringLiteral("RK;;;1A000001;1.0"), once, IdAnswerResult::Rejected, "RK|-||1A000001|1.0"},
        {"leading separator", QStringLiteral(";RK;A;S;1A000001;1.0;more"), module, IdAnswerResult::Accepted,
         "RK|A|S|1A000001|1.0"},
        {"four fields", QStringLiteral("RK;A;S;1A000001"), module, IdAnswerResult::MissingFields, "RK|A|S|1A000001"},
        {"other family", QStringLiteral("RK;A;S;1B000001;1.0"), module, IdAnswerResult::Rejected,
         "RK|A|S|1B000001|1.0"},
        {"no hex", QStringLiteral("RK;A;S;zz;1.0"), module, IdAnswerResult::BadSignature, "RK|A|S|zz|1.0"},
        {"dle ok", QStringLiteral("\x10OK!  RK;A;S;1A000001;1.0"), dle, IdAnswerResult::Accepted,
         "RK|A|S|1A000001|1.0"},
        {"runs collapse", QStringLiteral("RK;A;;;1A000001;1.0"), runs, IdAnswerResult::Accepted,
         "RK|A|RL0X-XXX-XXXX|1A000001|1.0|"},
        {"runs keep six", QStringLiteral(";RK;A;S;1A000001;1.0;0.9;x"), runs, IdAnswerResult::Accepted,
         "RK|A|S|1A000001|1.0|0.9"},
        {"runs four", QStringLiteral("RK;A;S;1A000001"), runs, IdAnswerResult::MissingFields, "RK|A|S|1A000001"},
        {"ok without dle", QStringLiteral("OK!RK;A;S;1A000001;1.0"), dle, IdAnswerResult::Accepted,
         "OK!RK|A|S|1A000001|1.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SIdFields fields;
        EXPECT_EQ(ReadIdFields(c.answer, c.spec, 0x1A, fields), c.result);
        EXPECT_EQ(fields.fields.join(QLatin1Char('|')), QLatin1String(c.fields));
    }
}
