#pragma once
#include <QByteArray>
#include <QString>

// SHA-256 of a file's bytes, read in blocks, as lower-case hexadecimal.
// Raises EFOpenError when the file cannot be read to its end.
QByteArray FileSha256(const QString& path);
QByteArray BytesSha256(const QByteArray& bytes);
