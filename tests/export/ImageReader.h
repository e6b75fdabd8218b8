#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Reads image files back with Pillow, independently of our encoders.
namespace ImageReader {

struct TDecoded
{
    bool ok = false;
    int width = 0;
    int height = 0;
    QByteArray rgb; // rows from the top, three bytes a pixel
    QString info;   // extra lines the script printed

    std::array<int, 3> Pixel(int x, int y) const
    {
        const qsizetype at = (static_cast<qsizetype>(y) * width + x) * 3;
        return {static_cast<std::uint8_t>(rgb[at]), static_cast<std::uint8_t>(rgb[at + 1]),
                static_cast<std::uint8_t>(rgb[at + 2])};
    }
};

inline QByteArray RunPython(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

// Format, size, then the pixels in hex on the last line; for JPEG files the
// first eight entries of the first quantisation table.
inline TDecoded Decode(const QString &path)
{
    static const QString script = QStringLiteral("import sys\n"
                                                 "from PIL import Image\n"
                                                 "im = Image.open(sys.argv[1])\n"
                                                 "print(im.format, im.mode)\n"
                                                 "q = getattr(im, 'quantization', None)\n"
                                                 "print(' '.join(str(v) for v in list(q[0])[:8]) if q else '-')\n"
                                                 "rgb = im.convert('RGB')\n"
                                                 "print(rgb.width, rgb.height)\n"
                                                 "print(rgb.tobytes().hex())\n");
    TDecoded decoded;
    const QList<QByteArray> lines = RunPython(script, {path}).split('\n');
    if (lines.size() < 4) {
        return decoded;
    }
    decoded.info = QString::fromUtf8(lines[0] + '\n' + lines[1]);
    const QList<QByteArray> size = lines[2].split(' ');
    decoded.width = size.value(0).toInt();
    decoded.height = size.value(1).toInt();
    decoded.rgb = QByteArray::fromHex(lines[3]);
    decoded.ok = decoded.rgb.size() == static_cast<qsizetype>(decoded.width) * decoded.height * 3;
    return decoded;
}

} // namespace ImageReader
