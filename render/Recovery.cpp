#include "Recovery.h"

#include "CompositionDocument.h"
#include "FileReplace.h"
#include "SaveJournal.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a folder and those above it where missing, for the user alone, as
// the state folder is: 0 or the error number.
int MakeFolders(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return 0;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        if (const int error = MakeFolders(parent))
            return error;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace

QString RecoveryFileName() {
    return StateFolder() + QStringLiteral("/recovery.tolvane");
}

void WriteRecovery(const TCompositionRecord& record) {
    if (record.Cells.empty()) {
        RemoveRecovery();
        return;
    }
    const QString fileName = RecoveryFileName();
    // No folder to be relative to: the photos keep their absolute names.
    const QByteArray bytes = DocumentBytes(record, QString());
    if (const int error = MakeFolders(StateFolder()))
        throw EFCreateError(fileName.toStdString(),
                            std::error_code(error, std::generic_category()));
    ReplaceFileContent(fileName, [&] { return bytes; });
}

std::optional<TCompositionRecord> ReadRecovery() {
    const QString fileName = RecoveryFileName();
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    try {
        TCompositionRecord record = ReadDocument(fileName);
        if (!record.Cells.empty())
            return record;
    } catch (const Exception&) {
        // Unreadable or out of bounds: of no use to any later start either.
    }
    RemoveRecovery();
    return std::nullopt;
}

void RemoveRecovery() {
    // Nothing to remove is as good as removed; a failure leaves a file that
    // the next write replaces.
    ::unlink(QFile::encodeName(RecoveryFileName()).constData());
}
