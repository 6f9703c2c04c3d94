#include "CodePage.h"
#include "ID3Module.h"

namespace ID3Module {

namespace {

constexpr std::int32_t textFieldLength = 30;
constexpr std::int32_t yearFieldLength = 4;
// A comment that ends within its first 29 bytes leaves room for the
// ID3v1.1 zero byte and track number.
constexpr std::size_t longestID3v11Comment = 28;

}  // namespace

ID3v1Tag ReadID3v1Tag(const std::filesystem::path& path)
{
    FileHandle file(path);
    const std::int64_t length = file.Length();
    ID3v1Tag tag;
    // What ReadFileText does, with one conversion for all the fields.
    CodePageConverter toText;
    tag.Title = toText(ReadFileRun(file, length - 124, textFieldLength, true));
    tag.Artist = toText(ReadFileRun(file, length - 94, textFieldLength, true));
    tag.Album = toText(ReadFileRun(file, length - 64, textFieldLength, true));
    tag.Year = TextToInteger(toText(ReadFileRun(file, length - 34, yearFieldLength, false)));
    const ByteRun comment = ReadFileRun(file, length - 30, textFieldLength, true);
    tag.Comment = toText(comment);
    tag.Genre = file.ByteAt(length);
    if (comment.size() <= longestID3v11Comment) {
        tag.Version = 1;
        tag.Track = file.ByteAt(length - 1);
    }
    return tag;
}

}  // namespace ID3Module
