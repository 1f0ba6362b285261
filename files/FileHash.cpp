/*
 * Computes SHA-256 digests as lower-case hex, of a file read through a non-blocking descriptor in
 * fixed blocks or of bytes already in memory.
 */
#include "FileHash.h"

#include "Exceptions.h"
#include "TFileHandle.h"

#include <QCryptographicHash>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 1 MiB, so hashing a file of any size holds only 1,048,576 bytes of buffer.
constexpr qsizetype BlockSize = 1 << 20;

} // namespace

QByteArray FileSha256(const QString& path) {
    // Without blocking, so that a pipe given as the photo is refused at once
    // instead of waiting for a writer.
    const TFileHandle file = TFileHandle::Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    // The type is checked on the descriptor actually read, and a failed open, a failed stat and a
    // non-regular file all raise the same error.
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(path.toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), static_cast<size_t>(block.size()));
        // A read interrupted by a signal is retried, not reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
    }
    // The 32-byte digest becomes 64 hex characters.
    return hash.result().toHex();
}

QByteArray BytesSha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
