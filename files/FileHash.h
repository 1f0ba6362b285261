#pragma once
#include <QByteArray>
#include <QString>

// SHA-256 as lower-case hexadecimal, the form a composition keeps of its
// photos' bytes.

// Of a file's bytes, read a block at a time so that a large photo needs no
// memory of its size. EFOpenError when it cannot be opened or is no regular
// file (a folder, a device or a pipe has no bytes of its own to tell by);
// EReadError when reading fails midway.
QByteArray FileSha256(const QString& path);

QByteArray BytesSha256(const QByteArray& bytes);
