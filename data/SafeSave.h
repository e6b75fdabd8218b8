#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace StreamIO {
class CIoStream;
class CZVArchive;
} // namespace StreamIO

// Files the user keeps (projects, instrument files written back) are never
// written in place: the bytes go to a temporary file beside the target,
// which replaces the target only once everything was written and flushed.
// A failure on the way leaves the old file as it was.
namespace SafeSave {

// Opens the temporary file a save writes into (read and write, created
// new). Tests put a failing stream here; an empty function restores the
// disk file.
using TStreamOpener = std::function<std::unique_ptr<StreamIO::CIoStream>(const QString &path)>;
void SetStreamOpener(TStreamOpener opener);

// Runs write on a storing archive over a temporary file beside path, then
// renames the file over path. False when write returns false or throws,
// when the final flush or close fails, or when the rename fails; the
// temporary file is then removed and path untouched. Nothing is thrown and
// nothing is shown: the caller reports.
bool Save(const QString &path, const std::function<bool(StreamIO::CZVArchive &)> &write);

} // namespace SafeSave
