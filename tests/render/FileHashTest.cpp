/*
 * Checks the SHA-256 helpers. BytesSha256 and FileSha256 give known strings' digests as lowercase
 * hex, a file of any size around the 1 MiB reading block hashes the same as its bytes in memory,
 * and paths that are not regular files make FileSha256 throw EFOpenError.
 */
#include "DocumentSamples.h"
#include "TempDir.h"

#include "Exceptions.h"
#include "FileHash.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KnownHash {
    const char* text;
    const char* sha256;
};

const KnownHash KnownHashes[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

} // namespace

TEST(FileHash, KnownStringsGiveTheirPublishedHashesInLowerCaseHex) {
    TempDir dir;
    // The same file is rewritten for each string; WriteBytes truncates, so no bytes of a longer
    // earlier string remain.
    for (const KnownHash& known : KnownHashes) {
        SCOPED_TRACE(known.text);
        EXPECT_EQ(BytesSha256(QByteArray(known.text)), QByteArray(known.sha256));
        const QString file = dir.File(QStringLiteral("known"));
        WriteBytes(file, QByteArray(known.text));
        EXPECT_EQ(FileSha256(file), QByteArray(known.sha256));
    }
}

// Sizes about the 1 MiB reading block: every byte counts once, the last
// short block only as far as it goes.
TEST(FileHash, AFileHashesAsItsBytesWhateverItsSizeAgainstTheReadingBlock) {
    TempDir dir;
    constexpr qsizetype MiB = 1 << 20;
    // One byte short of a block, exactly one block, one byte over, and two blocks plus a 5-byte
    // tail.
    for (const qsizetype size : {MiB - 1, MiB, MiB + 1, 2 * MiB + 5}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        // The bytes vary along the file, so a block hashed twice, skipped or overrun would change
        // the digest.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
        const QString file = dir.File(QStringLiteral("big"));
        WriteBytes(file, bytes);
        EXPECT_EQ(FileSha256(file), BytesSha256(bytes));
    }
}

TEST(FileHash, WhatHasNoBytesOfItsOwnIsRefusedAsUnopenable) {
    TempDir dir;
    const QString fifo = dir.File(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
         {dir.File(QStringLiteral("missing")), dir.Path(), QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(path.toStdString());
        // Hashing runs on its own thread with a 30-second wait, so a hang shows up as a failure
        // and not as a stuck test run.
        auto hashing = std::async(std::launch::async, [&] { return FileSha256(path); });
        if (hashing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Give a reader stuck on the pipe its writer, so that the test ends.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            FAIL() << "hashing did not return";
        }
        EXPECT_THROW(hashing.get(), EFOpenError);
    }
}
