// Device paths come from the instrument's listings and name the folders and
// series of the document; folder keys and series names then become paths of
// the instrument-file export. Whatever the text: splitting and trimming keep
// their shape, adding makes only well-formed folder keys, and the export
// makes nothing outside its target folder, also with a link planted in it,
// and leaves the file outside as it was.
//
// Input: a first byte, then up to eight lines of UTF-8, each a device path
// added to one document (a line ending in ".krd" or ".kcd" with a small
// block of that kind). A first byte with bit 0 set plants a link to the
// outside folder where the first folder of the export would go.
#include "data/ByteArrayStream.h"
#include "data/DeviceDoc.h"
#include "QuietDocument.h"
#include "data/DocumentHooks.h"
#include "data/InstrumentFiles.h"
#include "streams/StreamTable.h"
#include "tests/data/BlockBytes.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

QByteArray Block(int kind)
{
    if (kind == 1) {
        BlockBytes::TCoverBlockBytes b;
        b.lines.push_back(BlockBytes::TCoverBlockBytes::Line(0, 20));
        const auto bytes = b.Build();
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    BlockBytes::TCorrosionBlockBytes b;
    b.lines.push_back(BlockBytes::TCorrosionBlockBytes::Line(0, 10));
    const auto bytes = b.Build();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void CheckSplit(const QString &path)
{
    QString folder, parent, base, file;
    SplitDevicePath(path, &folder, &parent, &base, &file);
    Check(folder.isEmpty() || folder.endsWith(u'\\'));
    Check(!file.contains(u'\\') && !parent.contains(u'\\'));
    Check(file.startsWith(base));

    QString trimmed = base;
    TrimFileNameIndex(trimmed);
    Check(trimmed == u" " || base.startsWith(trimmed));
}

// Everything below root, links listed and not followed.
QStringList Below(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << it.next().mid(root.size());
    }
    return entries;
}

struct TFolders
{
    QString root;    // holds only "out" and "outside"
    QString target;  // root/out
    QString outside; // root/outside, with one file
};

const TFolders &Folders()
{
    static const TFolders folders = [] {
        TFolders f;
        f.root = QDir::tempPath() + QStringLiteral("/kv-fuzz-device-path-%1").arg(::getpid());
        f.target = f.root + QStringLiteral("/out");
        f.outside = f.root + QStringLiteral("/outside");
        QDir().mkpath(f.outside);
        QFile sentinel(f.outside + QStringLiteral("/victim"));
        sentinel.open(QIODevice::WriteOnly);
        sentinel.write("keep");
        // Kept in a plain buffer: the handler runs after static objects are gone.
        static char root[512];
        std::snprintf(root, sizeof root, "%s", QFile::encodeName(f.root).constData());
        std::atexit([] { QDir(QFile::decodeName(root)).removeRecursively(); });
        return f;
    }();
    return folders;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        StartQuietDocument();
        return true;
    }();
    (void)started;
    if (size == 0 || size > 8192) {
        return 0;
    }
    const bool plantLink = (data[0] & 1) != 0;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)).split(u'\n');

    CDeviceDoc doc;
    for (const QString &line : lines.mid(0, 8)) {
        CheckSplit(line);
        const std::size_t before = doc.GetFolders().size();
        const int kind = DeviceFileKind(line);
        std::unique_ptr<StreamIO::CIoStream> stream;
        if (kind != 0) {
            stream = std::make_unique<CByteArrayStream>(Block(kind));
        }
        doc.AddFile(stream, line, {}, false);
        QString folder;
        SplitDevicePath(line, &folder, nullptr, nullptr, nullptr);
        // The chain adds the root and at most one folder per part.
        Check(doc.GetFolders().size() <= before + 1 + static_cast<std::size_t>(folder.count(u'\\')));
    }
    for (const auto &[key, folder] : doc.GetFolders()) {
        Check(key.startsWith(u'\\') && key.endsWith(u'\\'));
        Check(folder->GetPath() == key);
    }

    const TFolders &f = Folders();
    QDir(f.target).removeRecursively();
    QDir().mkpath(f.target);
    if (plantLink && doc.GetFolders().size() > 1) {
        const QStringList parts = DeviceFileExport::FolderParts(std::next(doc.GetFolders().begin())->first);
        if (!parts.isEmpty() && DeviceFileExport::IsSafeComponent(parts[0])) {
            QFile::link(f.outside, f.target + u'/' + parts[0]);
        }
    }
    doc.ExportDeviceFiles(f.target);

    for (const QString &entry : Below(f.root)) {
        Check(entry == u"/out" || entry.startsWith(QStringLiteral("/out/")) || entry == u"/outside" ||
              entry == u"/outside/victim");
    }
    QFile sentinel(f.outside + QStringLiteral("/victim"));
    Check(sentinel.open(QIODevice::ReadOnly) && sentinel.readAll() == "keep");
    return 0;
}
