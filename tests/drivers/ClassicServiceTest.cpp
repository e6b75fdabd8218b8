/*
 * Checks WriteServiceData on VevaVar and UltrakLab. Each row attaches a fresh driver and answers
 * every binary or raw-bytes message with one zero byte. It then compares the upper-case hex of
 * every frame sent with the expected frames. An empty expectation requires the call to return
 * false and nothing to be sent.
 */
#include "ClassicLink.h"

#include "drivers/UltrakLabDevice.h"
#include "drivers/VevaVarDevice.h"

using namespace Device;

using ClassicService = ClassicLink;

// The service texts go into fields of binary frames: only printable ASCII
// without ';' that fits its field goes out; anything else is refused
// before the first frame.
TEST_F(ClassicService, ServiceTextsGoOutWholeOrNotAtAll)
{
    const auto t = [](const char *text) { return QString::fromLatin1(text); };
    // NUL inside the text, a character just above Latin-1, and one far outside it; all three must
    // be refused.
    const QString nul = t("A") + QChar(0) + t("B");
    const QString wide = t("A") + QChar(0x0100);
    const QString euro = QString(QChar(0x20AC));
    // The longest texts the table accepts: one more 'a' (VevaVar) or one more 'z' (UltrakLab) is
    // refused.
    const QString a13(13, QLatin1Char('a')), z45(45, QLatin1Char('z'));
    struct Case
    {
        NTypes type;
        QString first, second, third;
        QList<QByteArray> frames; // hex; none: refused
    };
    const Case cases[] = {
        {DevVevaVar, t("AB12"), t("XY"), t("unused"), {"C8CE10414231323B5859"}},
        {DevVevaVar, a13, {}, {}, {"CFCE10" + a13.toLatin1().toHex() + "3B"}},
        {DevVevaVar, t("AB;CD"), t("XY"), {}, {}},
        {DevVevaVar, t("AB"), t("X;"), {}, {}},
        {DevVevaVar, a13 + t("a"), t("XY"), {}, {}},
        {DevVevaVar, t("AB"), t("XYZ"), {}, {}},
        {DevVevaVar, nul, t("XY"), {}, {}},
        {DevVevaVar, wide, t("XY"), {}, {}},
        {DevVevaVar, euro, t("XY"), {}, {}},
        {DevUltrakLab, t("A"), t("BC"), {}, {"C10B00", "C30B014100", "C40B03424300", "C20B0200"}},
        {DevUltrakLab, z45, {}, {}, {"C10B00", "EF0B01" + z45.toLatin1().toHex() + "00", "C20B0300", "C20B0200"}},
        {DevUltrakLab, z45 + t("z"), {}, {}, {}},
        {DevUltrakLab, z45 + t("zzz"), {}, {}, {}},
        {DevUltrakLab, t("A"), t("B"), t("C;D"), {}},
        {DevUltrakLab, t("A"), nul, t("C"), {}},
        {DevUltrakLab, wide, t("B"), t("C"), {}},
        {DevUltrakLab, t("A\tB"), t("B"), t("C"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toStdString() + "|" + c.second.toStdString() + "|" + c.third.toStdString());
        // Set for each row because the peer answers only what it is given; other messages get no
        // reply.
        peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            // The peer splits frames of up to 15 payload bytes; longer ones
            // come as plain bytes.
            if (m.kind == KvTest::PeerMessage::Binary || m.kind == KvTest::PeerMessage::Bytes) {
                return QByteArray(1, '\0');
            }
            return std::nullopt;
        });
        bool written = false;
        if (c.type == DevVevaVar) {
            written = Attach<CVevaVarDevice>(c.type).WriteServiceData(c.first, c.second, c.third);
        } else {
            written = Attach<CUltrakLabDevice>(c.type).WriteServiceData(c.first, c.second, c.third);
        }
        // True exactly when frames are expected, so a refusal must return false.
        EXPECT_EQ(written, !c.frames.isEmpty());
        QList<QByteArray> sent;
        for (const QByteArray &frame : Sent()) {
            // toHex gives lower case, so both sides are brought to upper case before they are
            // compared.
            sent << frame.toHex().toUpper();
        }
        QList<QByteArray> expected;
        for (const QByteArray &frame : c.frames) {
            expected << frame.toUpper();
        }
        EXPECT_EQ(sent, expected);
        driver.reset();
        peer.ClearLog();
    }
}
