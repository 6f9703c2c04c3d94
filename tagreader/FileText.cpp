#include "ID3Module.h"

#include <algorithm>

namespace ID3Module {

ByteRun ReadFileRun(FileHandle& fileNo, std::int64_t start, std::int32_t maxLength, bool stopAtZero)
{
    if (maxLength <= 0) return {};
    // A run that stops at a zero ends at the end of the file at the latest,
    // so a huge maxLength costs no more than the file holds.
    std::int64_t length = maxLength;
    if (stopAtZero) length = std::clamp<std::int64_t>(fileNo.Length() - start + 1, 0, maxLength);
    ByteRun run(static_cast<std::size_t>(length));
    fileNo.Read(start, run);
    if (stopAtZero) run.erase(std::ranges::find(run, std::uint8_t{0}), run.end());
    return run;
}

std::u16string ReadFileText(FileHandle& fileNo, std::int64_t start, std::int32_t maxLength, bool stopAtZero)
{
    return BytesToText(ReadFileRun(fileNo, start, maxLength, stopAtZero));
}

}  // namespace ID3Module
