// Writes each input to a file and reads it as the window's Open does:
// detection, then the reader that answers. Only an overflowing year or
// track number may come back as an error; anything else is a finding.
#include <tagreader/ID3Module.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& InputPath()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/sonabel-fuzz-XXXXXX";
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
    return 0;
}
