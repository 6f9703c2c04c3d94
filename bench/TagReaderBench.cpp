// Reading tags from generated files, next to a plain sequential read of the
// same tag bytes. bytes_per_second counts tag bytes; peak_heap is the most
// heap the read held at once beyond what was in use before it.
#include <tagreader/ID3Module.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

// --- heap accounting -------------------------------------------------------

std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void* Allocate(std::size_t size)
{
    // The size is kept in front of the block so that delete can count it.
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) throw std::bad_alloc();
    *block = size;
    const std::size_t now = heapInUse += size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {}
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Release(void* pointer)
{
    if (pointer == nullptr) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    heapInUse -= *block;
    std::free(block);
}

// --- generated files -------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes Size32(std::size_t value, int bitsPerByte)
{
    Bytes bytes(4);
    for (int i = 3; i >= 0; --i, value >>= bitsPerByte) bytes[i] = static_cast<std::uint8_t>(value & ((1u << bitsPerByte) - 1));
    return bytes;
}

Bytes Frame(const std::string& id, const Bytes& body)
{
    Bytes frame(id.begin(), id.end());
    Append(frame, Size32(body.size(), 8));
    Append(frame, {0, 0});
    Append(frame, body);
    return frame;
}

Bytes TextFrame(const std::string& id, const std::string& text)
{
    Bytes body{0};
    body.insert(body.end(), text.begin(), text.end());
    return Frame(id, body);
}

Bytes TwelveFrames()
{
    Bytes frames;
    for (const char* id : {"TIT1", "TIT2", "TIT3", "TPE1", "TPE2", "TPE3", "TPE4", "TALB", "TCON"})
        Append(frames, TextFrame(id, std::string(id) + " \x83\x8d\x83\x62\x83\x4e text"));  // with Shift-JIS
    Append(frames, TextFrame("TRCK", "5/12"));
    Append(frames, TextFrame("TYER", "2004"));
    Append(frames, Frame("COMM", {1, 'j', 'p', 'n', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'h', 0, 'i', 0}));
    return frames;
}

Bytes Picture(std::size_t size)
{
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return Frame("APIC", body);
}

Bytes Unsynchronise(const Bytes& bytes)
{
    Bytes stored;
    stored.reserve(bytes.size() + bytes.size() / 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        stored.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0)) stored.push_back(0);
    }
    return stored;
}

Bytes Tag(std::uint8_t flags, const Bytes& content)
{
    Bytes tag{'I', 'D', '3', 3, 0, flags};
    Append(tag, Size32(content.size(), 7));
    Append(tag, content);
    return tag;
}

const Bytes audio(64 * 1024, 0x55);

struct BenchFile {
    std::string path;
    std::int64_t tagBytes;  // as stored
    std::int64_t tagOffset;
};

std::string folder;

BenchFile Write(const std::string& name, const Bytes& head, std::int64_t tagBytes, std::int64_t tagOffset,
                std::size_t audioBytes = audio.size())
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    for (std::size_t written = 0; written < audioBytes; written += audio.size())
        out.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(std::min(audio.size(), audioBytes - written)));
    return {path, tagBytes, tagOffset};
}

BenchFile TagFile(const std::string& name, std::uint8_t flags, const Bytes& content)
{
    const Bytes tag = Tag(flags, content);
    return Write(name, tag, static_cast<std::int64_t>(tag.size()), 0);
}

const BenchFile& Typical()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        Append(content, Picture(300 * 1024));
        content.resize(content.size() + 1024, 0);  // padding
        return TagFile("typical.mp3", 0, content);
    }();
    return file;
}

const BenchFile& LargePicture()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        Append(content, Picture(20 * 1024 * 1024));
        return TagFile("picture.mp3", 0, content);
    }();
    return file;
}

const BenchFile& Unsynchronised()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        Append(content, Picture(5 * 1024 * 1024));
        Append(content, TextFrame("TIT2", "after the picture"));
        return TagFile("unsync.mp3", 0x80, Unsynchronise(content));
    }();
    return file;
}

const BenchFile& ManyFrames()
{
    static const BenchFile file = [] {
        Bytes content;
        for (int i = 0; i < 10'000; ++i) Append(content, TextFrame(i % 2 == 0 ? "TIT2" : "TXXX", "frame " + std::to_string(i)));
        return TagFile("frames.mp3", 0, content);
    }();
    return file;
}

const BenchFile& ID3v1Only()
{
    static const BenchFile file = [] {
        Bytes trailer{'T', 'A', 'G'};
        trailer.resize(128, 0);
        std::copy_n("\x96\xe9\x96\xbe\x82\xaf", 6, trailer.begin() + 3);  // Shift-JIS title
        trailer[127] = 17;
        const std::size_t audioBytes = 10 * 1024 * 1024;
        const BenchFile written = Write("v1.mp3", {}, 128, static_cast<std::int64_t>(audioBytes), audioBytes);
        std::ofstream(written.path, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(trailer.data()), 128);
        return written;
    }();
    return file;
}

// --- benchmarks ------------------------------------------------------------

void ReadLikeOpen(const std::string& path)
{
    switch (ID3Module::DetectTagKind(path)) {
    case ID3Module::TagKind::ID3v1Trailer:
        benchmark::DoNotOptimize(ID3Module::ReadID3v1Tag(path));
        break;
    case ID3Module::TagKind::ID3v2Header:
        benchmark::DoNotOptimize(ID3Module::ReadID3v2Tag(path));
        break;
    case ID3Module::TagKind::NoTag:
        break;
    }
}

void PlainRead(const BenchFile& file)
{
    const int fd = ::open(file.path.c_str(), O_RDONLY);
    static std::vector<char> buffer(64 * 1024);
    for (std::int64_t done = 0; done < file.tagBytes;) {
        const ssize_t got = ::pread(fd, buffer.data(), std::min<std::int64_t>(buffer.size(), file.tagBytes - done),
                                    file.tagOffset + done);
        if (got <= 0) break;
        benchmark::DoNotOptimize(buffer.data());
        done += got;
    }
    ::close(fd);
}

void BM_ReadTag(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse.load();
        heapPeak = before;
        ReadLikeOpen(file.path);
        peak = std::max(peak, heapPeak.load() - before);
    }
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
    state.counters["peak_heap"] = static_cast<double>(peak);
}

void BM_PlainRead(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    for (auto _ : state) PlainRead(file);
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
}

#define SONABEL_BENCH_PAIR(name, make)                      \
    BENCHMARK_CAPTURE(BM_ReadTag, name, make);              \
    BENCHMARK_CAPTURE(BM_PlainRead, name, make)

SONABEL_BENCH_PAIR(typical_300KB_picture, Typical);
SONABEL_BENCH_PAIR(picture_20MB, LargePicture);
SONABEL_BENCH_PAIR(unsynchronised_5MB, Unsynchronised);
SONABEL_BENCH_PAIR(frames_10000, ManyFrames);
SONABEL_BENCH_PAIR(id3v1_only_10MB_file, ID3v1Only);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/sonabel-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
