/*
 * Tests SavePhoto with an output choice. The fixture answers every file dialog with a name in a
 * temporary folder, records each dialog's filters and every error report, and counts calls of the
 * settings callback. The tests check that the dialog offers each output type once, that a typed
 * extension picks the file type, that the default choice matches TJPEGImage's bytes, that a render
 * callback's picture is written, and what happens when a byte limit can or cannot be met.
 */
#include "SavedJpeg.h"
#include "TestFileBytes.h"

#include "EncodeOutput.h"
#include "EncodeWithin.h"
#include "FormFixture.h"
#include "OutputTypes.h"
#include "SavePhoto.h"
#include "StateHome.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TFileDialog.h"
#include "TImage.h"
#include "TJPEGImage.h"

#include <QDir>
#include <QFile>

namespace {

// What kind of file the bytes are, by their first bytes.
std::string KindOfFile(const QByteArray& bytes) {
    // The kind is told from the container's fixed header fields; a JPEG is also parsed, and a
    // frame marker of 0xC2 is reported as progressive.
    if (bytes.startsWith("\xFF\xD8")) {
        const SavedJpeg jpeg = ReadSavedJpeg(bytes);
        return !jpeg.ok ? "bad JPEG" : jpeg.frameMarker == 0xC2 ? "progressive JPEG" : "JPEG";
    }
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return bytes.mid(12, 4) == "VP8L" ? "lossless WebP" : "WebP";
    if (bytes.mid(4, 8) == "ftypavif")
        return "AVIF";
    return "unknown";
}

// Detail that codes to tens of kilobytes, so that a byte limit bites.
void FillWithDetail(TBitmap& picture) {
    // Colours change from pixel to pixel, so a picture filled this way encodes large enough for
    // the byte-limit test.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, RGB((x * 3 + y) & 0xFF, (x ^ y) & 0xFF, (x * y / 7) & 0xFF));
}

} // namespace

// The save command with its output choice, its dialog answered by the test
// and its error report recorded.
class SavingOutput : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Reports are kept rather than shown, so tests compare their exact text.
        TApplication::SetErrorReporter(
            [this](const QString&, const QString& text) { reports.append(text); });
        // Each dialog shown records its Filter and its ";;"-joined QtFilter and returns the preset
        // answer; a nullopt answer acts as a cancelled dialog.
        TFileDialog::SetAnswerer([this](const TFileDialog& dialog) -> std::optional<QString> {
            filters.append(dialog.Filter());
            qtFilters.append(dialog.QtFilter());
            return answer;
        });
    }
    // Both hooks capture this fixture, so they are cleared before it is destroyed.
    void TearDown() override {
        TFileDialog::SetAnswerer(nullptr);
        TApplication::SetErrorReporter(nullptr);
        FormFixture::TearDown();
    }

    // The dialog answers with the name inside the temporary folder. folder is the remembered save
    // folder the tests read afterwards, and each call of the callback counts one settings save.
    std::optional<TSaved> SaveAs(const QString& name, const TSaveRequest& request) {
        answer = out.File(name);
        return SavePhoto(form->Controls(), {folder, [this] { ++settingsSaved; }}, request);
    }
    std::optional<TSaved> PlainSaveAs(const QString& name) {
        answer = out.File(name);
        return SavePhoto(form->Controls(), {folder, [this] { ++settingsSaved; }});
    }
    static TSaveRequest Request(TOutputType type, int quality = 90, std::uint64_t maxBytes = 0) {
        TSaveRequest request;
        request.Choice.Type = type;
        request.Choice.Quality = quality;
        request.Choice.MaxBytes = maxBytes;
        return request;
    }
    // Hidden files are listed too, so a temporary file left by a failed save would show up in the
    // comparisons.
    QStringList Entries() const {
        return QDir(out.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Keeps the state home in a temporary folder while saving.
    StateHome state;
    TempDir out;
    QByteArray folder;
    int settingsSaved = 0;
    std::optional<QString> answer;
    QStringList filters;
    QStringList qtFilters;
    QStringList reports;
};

// The dialog offers every type, opening on the request's, and the window's
// own filter is back for the plain save.
TEST_F(SavingOutput, TheDialogOffersEachTypeOnce) {
    // The window's filter is captured first, so the test can show the type dialog leaves it as it
    // was.
    const QString windowFilter = form->SaveDialog1->Filter();
    ASSERT_TRUE(SaveAs(QStringLiteral("a"), Request(TOutputType::Avif444)));
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0], OutputDialogFilter(TOutputType::Avif444));
    // One entry per output type, with the requested type first, so the dialog opens on it.
    const QStringList shown = qtFilters[0].split(QStringLiteral(";;"));
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(OutputTypes.size()));
    EXPECT_EQ(OutputTypeOfFilter(shown[0]), TOutputType::Avif444);
    for (const TOutputType type : OutputTypes)
        EXPECT_EQ(shown.count(OutputQtFilter(type)), 1) << OutputQtFilter(type).toStdString();
    EXPECT_EQ(form->SaveDialog1->Filter(), windowFilter);

    ASSERT_TRUE(PlainSaveAs(QStringLiteral("b")));
    EXPECT_EQ(filters[1], windowFilter);
}

// The type follows the extension typed, the request's kind where it is the
// same file type or none is typed, and the name gets the type's extension.
TEST_F(SavingOutput, TheTypedExtensionPicksTheFileType) {
    // A typed extension of the same file type keeps the requested kind: "b.jpeg" stays progressive
    // JPEG, named .jpg. An extension that names no output type, like .png, falls back to the
    // request. Another type's extension switches to that type's plain kind, such as lossy WebP or
    // baseline JPEG.
    const struct {
        TOutputType requested;
        const char* typed;
        const char* saved;
        const char* kind;
    } cases[] = {
        {TOutputType::Jpeg, "a", "a.jpg", "JPEG"},
        {TOutputType::JpegProgressive, "b.jpeg", "b.jpg", "progressive JPEG"},
        {TOutputType::WebpLossless, "c.png", "c.webp", "lossless WebP"},
        {TOutputType::Avif420, "d.webp", "d.webp", "WebP"},
        {TOutputType::WebpLossy, "e.avif", "e.avif", "AVIF"},
        {TOutputType::Avif444, "f.jpg", "f.jpg", "JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<TSaved> saved =
            SaveAs(QString::fromUtf8(c.typed), Request(c.requested, 80));
        ASSERT_TRUE(saved);
        const QString name = out.File(QString::fromUtf8(c.saved));
        EXPECT_EQ(saved->Name, name);
        const QByteArray bytes = ReadFileBytes(name);
        EXPECT_EQ(KindOfFile(bytes), c.kind);
        EXPECT_EQ(saved->Bytes, bytes.size());
        // Lossless WebP reports quality 100; every other kind reports the requested 80.
        EXPECT_EQ(saved->Quality, std::string(c.kind) == "lossless WebP" ? 100 : 80);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    // One file per case, with nothing left over.
    EXPECT_EQ(Entries().size(), std::size(cases));
}

// The default choice writes what the plain save writes, which is what
// TJPEGImage wrote of the picture before.
TEST_F(SavingOutput, TheDefaultChoiceWritesThePlainSavesBytes) {
    FillWithDetail(*form->Image1->PictureBitmap());
    // The typed ".png" is replaced, since the plain save writes JPEG, which names the file
    // plain.jpg.
    const std::optional<TSaved> plain = PlainSaveAs(QStringLiteral("plain.png"));
    const std::optional<TSaved> chosen = SaveAs(QStringLiteral("chosen"), TSaveRequest());
    ASSERT_TRUE(plain && chosen);
    EXPECT_EQ(plain->Name, out.File(QStringLiteral("plain.jpg")));
    EXPECT_EQ(plain->Quality, 90);
    EXPECT_EQ(chosen->Quality, 90);
    const QByteArray bytes = ReadFileBytes(plain->Name);
    EXPECT_EQ(plain->Bytes, bytes.size());
    EXPECT_EQ(ReadFileBytes(chosen->Name), bytes);

    // An encode with TJPEGImage of the same picture must match the plain save byte for byte.
    TJPEGImage jpeg;
    jpeg.Assign(*form->Image1->PictureBitmap());
    const QString reference = out.File(QStringLiteral("reference.jpg"));
    jpeg.SaveToFile(reference);
    EXPECT_EQ(ReadFileBytes(reference), bytes);
    // Two successful saves, two settings saves. The remembered folder is the output folder,
    // encoded, with a trailing slash.
    EXPECT_EQ(settingsSaved, 2);
    EXPECT_EQ(folder, QFile::encodeName(out.Path() + QLatin1Char('/')));
}

// A request that renders writes its picture, made once after the dialog;
// one that makes none is told and writes nothing.
TEST_F(SavingOutput, TheRenderedPictureIsWritten) {
    int rendered = 0;
    TSaveRequest request = Request(TOutputType::Jpeg);
    // Factor is set here, but the picture written is whatever Render returns: 1200 by 900.
    request.Choice.Factor = 2;
    request.Render = [&] {
        ++rendered;
        auto picture = std::make_unique<TBitmap>();
        picture->SetImage(QImage(1200, 900, QImage::Format_RGB32));
        FillWithDetail(*picture);
        return picture;
    };
    // A cancelled dialog returns nothing and must not call Render, so rendering happens only after
    // a name is chosen.
    answer = std::nullopt;
    EXPECT_FALSE(SavePhoto(form->Controls(), {folder, [] {}}, request));
    EXPECT_EQ(rendered, 0) << "nothing rendered for a cancelled dialog";

    ASSERT_TRUE(SaveAs(QStringLiteral("big"), request));
    EXPECT_EQ(rendered, 1);
    const SavedJpeg saved = ReadSavedJpeg(ReadFileBytes(out.File(QStringLiteral("big.jpg"))));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.width, 1200);
    EXPECT_EQ(saved.height, 900);

    // A render that yields no picture is reported against the name that would have been written,
    // and no file is made.
    request.Render = [] { return std::unique_ptr<TBitmap>(); };
    EXPECT_FALSE(SaveAs(QStringLiteral("none"), request));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], QStringLiteral("ファイル ") + out.File(QStringLiteral("none.jpg")) +
                              QStringLiteral(" を作成できません: 出力画像を作れませんでした。"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("big.jpg")});
}

// Under a byte limit the file fits and the quality it took is told; a limit
// no quality meets is told and writes nothing: no new file, an old one kept
// byte for byte, the folder not remembered.
TEST_F(SavingOutput, TheByteLimitIsMetOrNothingIsWritten) {
    FillWithDetail(*form->Image1->PictureBitmap());
    const TBitmap& picture = *form->Image1->PictureBitmap();
    // The full-quality size sets the limit: half of it must force a lower quality.
    const qint64 full = EncodeOutput(picture, TOutputType::WebpLossy, 90).size();
    const std::optional<TSaved> fitted =
        SaveAs(QStringLiteral("fitted"),
               Request(TOutputType::WebpLossy, 90, static_cast<std::uint64_t>(full / 2)));
    ASSERT_TRUE(fitted);
    EXPECT_LE(fitted->Bytes, full / 2);
    EXPECT_LT(fitted->Quality, 90);
    // The file must equal a plain encode at the reported quality.
    EXPECT_EQ(ReadFileBytes(fitted->Name),
              EncodeOutput(picture, TOutputType::WebpLossy, fitted->Quality));
    EXPECT_EQ(settingsSaved, 1);

    // A recognisable folder value, to show that a failed save does not overwrite it.
    folder = "/previous/";
    // Quality 1 gives the smallest JPEG; the report quotes this size with digit grouping, and the
    // 1000-byte limit lies below it.
    const qint64 smallest = EncodeOutput(picture, TOutputType::Jpeg, 1).size();
    WriteFileBytes(out.File(QStringLiteral("old.jpg")), "an older picture");
    // "new" has no file yet; "old" already holds bytes that must survive the failed save.
    for (const char* name : {"new", "old"}) {
        SCOPED_TRACE(name);
        reports.clear();
        EXPECT_FALSE(SaveAs(QString::fromUtf8(name), Request(TOutputType::Jpeg, 90, 1000)));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(
            reports[0],
            QStringLiteral("ファイル ") + out.File(QString::fromUtf8(name)) +
                QStringLiteral(".jpg を作成できません: 最低の画質でも 1,000 バイトに収まりません "
                               "(最小 %1 バイト)。保存しませんでした。")
                    .arg(GroupedDigits(static_cast<std::uint64_t>(smallest))));
    }
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("fitted.webp"), QStringLiteral("old.jpg")}));
    EXPECT_EQ(ReadFileBytes(out.File(QStringLiteral("old.jpg"))), QByteArray("an older picture"));
    // Failed saves neither change the remembered folder nor save settings: the count stays at the
    // fitted save's one.
    EXPECT_EQ(folder, QByteArray("/previous/"));
    EXPECT_EQ(settingsSaved, 1);
}
