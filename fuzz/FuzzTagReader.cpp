// Writes each input to a file and reads it as the window's Open does:
// detection, then the reader that answers. Only an overflowing year or
// track number may come back as an error; anything else is a finding.
// The readers convert through the process's code page, so the input's
// zero-ended runs also go through one converter of a code page that its
// first byte picks, as a read in another locale would convert its fields.
#include <tagreader/CodePage.h>
#include <tagreader/ID3Module.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace {

const std::string& InputPath()
{
    static const std::string path = [] {
        // In the run's own temporary folder, which run-fuzzer removes: libFuzzer can end
        // the process with _Exit, past the handler below.
        std::string pattern = (std::filesystem::temp_directory_path() / "sonabel-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { std::remove(InputPath().c_str()); });
        return pattern;
    }();
    return path;
}

void WriteInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

void ConvertRuns(std::span<const std::uint8_t> input)
{
    if (input.empty()) return;
    const int codePage = ID3Module::localeCodePages[input[0] % ID3Module::localeCodePages.size()];
    ID3Module::CodePageConverter toText(codePage);
    for (auto rest = input.subspan(1); !rest.empty();) {
        const auto run = rest.first(static_cast<std::size_t>(std::ranges::find(rest, 0) - rest.begin()));
        // No code page here gives more than two units for a byte.
        if (toText(run).size() > 2 * run.size()) std::abort();
        rest = rest.subspan(std::min(rest.size(), run.size() + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteInput(data, size);
    try {
        switch (ID3Module::DetectTagKind(InputPath())) {
        case ID3Module::TagKind::ID3v1Trailer:
            ID3Module::ReadID3v1Tag(InputPath());
            break;
        case ID3Module::TagKind::ID3v2Header:
            ID3Module::ReadID3v2Tag(InputPath());
            break;
        case ID3Module::TagKind::NoTag:
            break;
        }
    } catch (const ID3Module::OverflowError&) {
    }
    ConvertRuns({data, size});
    return 0;
}
