#pragma once

#include "platform/HookSlot.h"

#include <QString>

#include <functional>
#include <memory>

class FileException;

namespace StreamIO {
class CIoStream;
class CZVArchive;
} // namespace StreamIO

// Files the user keeps (projects, instrument files written back) are never
// written in place: the bytes go to a temporary file beside the target,
// which replaces the target only once everything was written and flushed.
// A failure on the way leaves the old file as it was.
//
// The temporary file has no name while it is written, where the file system
// allows that, so a save killed on the way leaves nothing behind. Elsewhere
// it is "<target>.~xxxxxx", held locked while in use; the next save of the
// same target removes such files whose writer is gone.
namespace SafeSave {

// Opens the temporary file a save writes into (read and write, created
// new), by name. Tests put a failing stream here; a save with an opener set
// always takes a named temporary file. An empty function restores the
// default.
using TStreamOpener = std::function<std::unique_ptr<StreamIO::CIoStream>(const QString &path)>;
void SetStreamOpener(TStreamOpener opener);
HookSlot<TStreamOpener> &StreamOpenerSlot();

// Tests: false makes saves take named temporary files, as on a file system
// without unnamed ones. True by default.
void SetUnnamedTemporaryAllowed(bool allowed);

// Runs write on a storing archive over a temporary file beside path, then
// renames the file over path. False when write returns false or throws,
// when the final flush or close fails, or when the rename fails; the
// temporary file is then removed and path untouched. Nothing is thrown and
// nothing is shown: the caller reports, and `failure` (when given) receives
// why: the FileException that stopped the writing, or the system's error
// of the step that failed. A link at path is kept a link: the file it
// points to is replaced.
bool Save(const QString &path, const std::function<bool(StreamIO::CZVArchive &)> &write,
          FileException *failure = nullptr);

// Removes the temporary files of saves of `path` whose writer is gone (the
// rule every save applies first), so that opening a project tidies up
// after a save that was killed where no unnamed file could be used.
void RemoveStaleTemporaries(const QString &path);

// As Save, for the file `name` (one component) in the open folder `folderFd`,
// without following links: a link at name refuses the save before anything
// is written, and sets linkInTheWay.
bool SaveIn(int folderFd, const QString &name, const std::function<bool(StreamIO::CZVArchive &)> &write,
            bool *linkInTheWay = nullptr);

} // namespace SafeSave
