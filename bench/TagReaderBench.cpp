// Reading tags from generated files the way Open does (detection, then the
// reader), next to the floor: open, fstat, and pread of only the bytes any
// reader has to look at. bytes_per_second counts tag bytes; peak_heap is the
// most heap the read held at once beyond what was in use before it. The
// closing table gives each case's ratio to its floor.
#include <tagreader/ID3Module.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    for (int i = 3; i >= 0; --i, value >>= bitsPerByte)
        bytes[i] = static_cast<std::uint8_t>(value & ((1u << bitsPerByte) - 1));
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

// The twelve frames that fill the record, each a whole frame.
std::vector<Bytes> KnownFrames()
{
    std::vector<Bytes> frames;
    for (const char* id : {"TIT1", "TIT2", "TIT3", "TPE1", "TPE2", "TPE3", "TPE4", "TALB", "TCON"})
        frames.push_back(TextFrame(id, std::string(id) + " \x83\x8d\x83\x62\x83\x4e text"));  // with Shift-JIS
    frames.push_back(TextFrame("TRCK", "5/12"));
    frames.push_back(TextFrame("TYER", "2004"));
    frames.push_back(Frame("COMM", {1, 'j', 'p', 'n', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'h', 0, 'i', 0}));
    return frames;
}

Bytes TwelveFrames()
{
    Bytes frames;
    for (const Bytes& frame : KnownFrames()) Append(frames, frame);
    return frames;
}

Bytes Picture(std::size_t size)
{
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return Frame("APIC", body);
}

// Picture data as a JPEG carries it: about one byte in seventeen is an FF
// followed by a marker byte, each of which unsynchronisation pairs with a 00.
Bytes MarkerRichPicture(std::size_t size)
{
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto random = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        body[i] = i % 17 == 0 ? 0xFF : i % 17 == 1 ? static_cast<std::uint8_t>(0xE0 | random) : random;
    }
    return Frame("APIC", body);
}

Bytes Unsynchronise(const Bytes& bytes)
{
    Bytes stored;
    stored.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        stored.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0))
            stored.push_back(0);
    }
    return stored;
}

constexpr std::size_t headerSize = 10;

Bytes Tag(std::uint8_t flags, const Bytes& content)
{
    Bytes tag{'I', 'D', '3', 3, 0, flags};
    Append(tag, Size32(content.size(), 7));
    Append(tag, content);
    return tag;
}

const Bytes audio(64 * 1024, 0x55);

// A stretch of the file, from its 0-based offset.
struct Range {
    std::int64_t offset, length;
};

struct BenchFile {
    std::string path;
    std::int64_t tagBytes;     // as stored
    std::vector<Range> floor;  // what any reader has to look at
};

std::string folder;

BenchFile Write(const std::string& name, const Bytes& head, std::int64_t tagBytes, std::vector<Range> floor,
                std::size_t audioBytes = audio.size())
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    for (std::size_t written = 0; written < audioBytes; written += audio.size())
        out.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(std::min(audio.size(), audioBytes - written)));
    return {path, tagBytes, std::move(floor)};
}

// `skipped` are the stretches of the content, from its start, that a reader
// may pass over unread: the bodies of frames that fill no field.
BenchFile TagFile(const std::string& name, std::uint8_t flags, const Bytes& content,
                  const std::vector<Range>& skipped = {})
{
    const Bytes tag = Tag(flags, content);
    std::vector<Range> floor;
    std::int64_t from = 0;
    for (const Range& skip : skipped) {
        floor.push_back({from, static_cast<std::int64_t>(headerSize) + skip.offset - from});
        from = static_cast<std::int64_t>(headerSize) + skip.offset + skip.length;
    }
    floor.push_back({from, static_cast<std::int64_t>(tag.size()) - from});
    return Write(name, tag, static_cast<std::int64_t>(tag.size()), floor);
}

// The picture frame's body, in content that ends with that frame.
Range PictureBody(const Bytes& content, std::size_t pictureBytes)
{
    return {static_cast<std::int64_t>(content.size() - pictureBytes), static_cast<std::int64_t>(pictureBytes)};
}

const BenchFile& Typical()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        constexpr std::size_t pictureBytes = 300 * 1024;
        Append(content, Picture(pictureBytes));
        const Range picture = PictureBody(content, pictureBytes);
        content.resize(content.size() + 1024, 0);  // padding
        return TagFile("typical.mp3", 0, content, {picture});
    }();
    return file;
}

const BenchFile& LargePicture()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        constexpr std::size_t pictureBytes = 20 * 1024 * 1024;
        Append(content, Picture(pictureBytes));
        return TagFile("picture.mp3", 0, content, {PictureBody(content, pictureBytes)});
    }();
    return file;
}

// Unsynchronisation hides where a body ends, so every byte is looked at.
const BenchFile& Unsynchronised()
{
    static const BenchFile file = [] {
        Bytes content = TwelveFrames();
        Append(content, MarkerRichPicture(5 * 1024 * 1024));
        Append(content, TextFrame("TIT2", "after the picture"));
        return TagFile("unsync.mp3", 0x80, Unsynchronise(content));
    }();
    return file;
}

// Small frames that fill nothing, the known ones spread among them.
const BenchFile& ManyFrames()
{
    static const BenchFile file = [] {
        const std::vector<Bytes> known = KnownFrames();
        constexpr int frames = 10'000;
        constexpr int spacing = frames / 12;
        Bytes content;
        for (int i = 0; i < frames; ++i) {
            if (i % spacing == 0 && i / spacing < 12)
                Append(content, known[static_cast<std::size_t>(i / spacing)]);
            else if (i % 2 == 0)
                Append(content, TextFrame("TXXX", "user\0value " + std::to_string(i)));
            else
                Append(content, Frame("PRIV", {'o', 'w', 'n', 'e', 'r', 0, 1, 2, 3, static_cast<std::uint8_t>(i)}));
        }
        return TagFile("frames.mp3", 0, content);
    }();
    return file;
}

// The reader looks at the first three bytes and the trailer.
const BenchFile& ID3v1Only()
{
    static const BenchFile file = [] {
        Bytes trailer{'T', 'A', 'G'};
        trailer.resize(128, 0);
        std::copy_n("\x96\xe9\x96\xbe\x82\xaf", 6, trailer.begin() + 3);  // Shift-JIS title
        trailer[127] = 17;
        const std::int64_t audioBytes = 10 * 1024 * 1024;
        const BenchFile written = Write("v1.mp3", {}, 128, {{0, 3}, {audioBytes, 128}}, audioBytes);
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

// The floor: one open, then only the bytes any reader must look at, in
// reads of at most 1 MiB, then close.
void PlainRead(const BenchFile& file)
{
    static std::vector<char> buffer(1024 * 1024);
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    ::fstat(fd, &info);
    benchmark::DoNotOptimize(info.st_size);
    for (const Range& range : file.floor) {
        for (std::int64_t done = 0; done < range.length;) {
            const ssize_t got = ::pread(fd, buffer.data(), std::min<std::int64_t>(buffer.size(), range.length - done),
                                        range.offset + done);
            if (got <= 0) break;
            benchmark::DoNotOptimize(buffer.data());
            done += got;
        }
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

#define SONABEL_BENCH_PAIR(name, make)         \
    BENCHMARK_CAPTURE(BM_ReadTag, name, make); \
    BENCHMARK_CAPTURE(BM_PlainRead, name, make)

SONABEL_BENCH_PAIR(typical_300KB_picture, Typical);
SONABEL_BENCH_PAIR(picture_20MB, LargePicture);
SONABEL_BENCH_PAIR(unsynchronised_5MB, Unsynchronised);
SONABEL_BENCH_PAIR(frames_10000, ManyFrames);
SONABEL_BENCH_PAIR(id3v1_only_10MB_file, ID3v1Only);

// The usual console rows, then each case's read against its floor.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            Row& row = rows_[name.substr(slash + 1)];
            const double microseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            double& best = name.starts_with("BM_ReadTag") ? row.read : row.floor;
            best = best == 0 ? microseconds : std::min(best, microseconds);
            if (const auto peak = run.counters.find("peak_heap"); peak != run.counters.end())
                row.peakHeap = peak->second;
            if (std::ranges::find(order_, name.substr(slash + 1)) == order_.end())
                order_.push_back(name.substr(slash + 1));
        }
    }

    void PrintRatios() const
    {
        std::printf("\n%-24s %14s %14s %7s %12s\n", "case", "Sonabel (us)", "floor (us)", "ratio", "peak heap");
        for (const std::string& name : order_) {
            const Row& row = rows_.at(name);
            std::printf("%-24s %14.1f %14.1f %7.2f %9.0f KB\n", name.c_str(), row.read, row.floor,
                        row.floor > 0 ? row.read / row.floor : 0.0, row.peakHeap / 1024);
        }
    }

private:
    struct Row {
        double read = 0, floor = 0, peakHeap = 0;
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> order_;
};

}  // namespace

// clang-format off
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
// clang-format on

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/sonabel-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
