// Reading tags from generated files the way Open does (detection, then the
// reader), next to two floors: the I/O alone (open, fstat, pread of only the
// bytes any reader has to look at, close), and that I/O plus the least walk
// any reader has to make: following the chain of frame sizes, each found
// only behind the one before, and for an unsynchronised tag also counting
// the zeros inserted behind 0xFF. bytes_per_second counts tag bytes;
// peak_heap is the most heap the read held at once beyond what was in use
// before it. The closing table gives each case's ratio to the full floor,
// and TagLib's time for the same file where the bench was built with it.
// Then crafted worst cases, each at 64 KiB and 1 MiB: time per stored byte.
#include <tagreader/ID3Module.h>
#include <tagreader/TagByteStream.h>
#include <tests/CraftedTags.h>
#include <tests/TestFiles.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#if SONABEL_BENCH_TAGLIB
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#endif
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// --- heap accounting -------------------------------------------------------

// malloc itself is counted, so that what the C library allocates for a read
// (iconv's conversion steps) counts as well as the reader's own; operator
// new comes here through it. Each block counts as the size malloc gave it.
// Only a read of its own is counted, outside the timed loop, which the
// counting would slow. Signed, since such a read may free a block from
// before it.
bool countingHeap = false;
std::ptrdiff_t heapInUse = 0;
std::ptrdiff_t heapPeak = 0;

void CountAllocated(void* block)
{
    if (!countingHeap || block == nullptr) return;
    heapInUse += static_cast<std::ptrdiff_t>(::malloc_usable_size(block));
    heapPeak = std::max(heapPeak, heapInUse);
}

void CountReleased(void* block)
{
    if (countingHeap && block != nullptr) heapInUse -= static_cast<std::ptrdiff_t>(::malloc_usable_size(block));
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
    bool hasFrames = false;
    bool unsynchronised = false;
    Bytes frames;  // the frame area as delivered, for an unsynchronised tag's walk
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
    BenchFile file;
    file.path = path;
    file.tagBytes = tagBytes;
    file.floor = std::move(floor);
    return file;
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
    BenchFile file = Write(name, tag, static_cast<std::int64_t>(tag.size()), floor);
    file.hasFrames = true;
    return file;
}

// The same with unsynchronisation: every stored byte is looked at.
BenchFile UnsynchronisedTagFile(const std::string& name, const Bytes& content)
{
    BenchFile file = TagFile(name, 0x80, testfiles::Unsynchronise(content));
    file.unsynchronised = true;
    file.frames = content;
    return file;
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
BenchFile UnsynchronisedPicture(const std::string& name, std::size_t pictureBytes)
{
    Bytes content = TwelveFrames();
    Append(content, MarkerRichPicture(pictureBytes));
    Append(content, TextFrame("TIT2", "after the picture"));
    return UnsynchronisedTagFile(name, content);
}

const BenchFile& Unsynchronised()
{
    static const BenchFile file = UnsynchronisedPicture("unsync.mp3", 5 * 1024 * 1024);
    return file;
}

const BenchFile& SmallUnsynchronised()
{
    static const BenchFile file = UnsynchronisedPicture("unsync-50KB.mp3", 50 * 1024);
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

// Only the frames the window shows, again and again, as a tagger that
// appends instead of replacing leaves them; the last of each counts.
BenchFile RepeatedShownFrames(const std::string& name, int frames)
{
    const std::vector<Bytes> known = KnownFrames();
    Bytes content;
    for (int i = 0; i < frames; ++i) Append(content, known[static_cast<std::size_t>(i) % known.size()]);
    return TagFile(name, 0, content);
}

const BenchFile& RepeatedShown10000()
{
    static const BenchFile file = RepeatedShownFrames("repeated-10000.mp3", 10'000);
    return file;
}

const BenchFile& RepeatedShown1000()
{
    static const BenchFile file = RepeatedShownFrames("repeated-1000.mp3", 1'000);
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

// Open holds the file's path before it reads, and passes the one path to both.
void ReadLikeOpen(const std::filesystem::path& path)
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

// The least walk of the frame-size chain: from each frame's header to the
// next by its size, nothing else. `frames` is the frame area as delivered.
std::size_t FollowFrameSizes(const std::uint8_t* frames, std::size_t size)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at + 10 <= size; ++count)
        at += 10
              + (std::size_t{frames[at + 4]} << 24 | std::size_t{frames[at + 5]} << 16
                 | std::size_t{frames[at + 6]} << 8 | frames[at + 7]);
    return count;
}

// The stored bytes of `range`, read 64 KiB at a time into one buffer that
// stays in the cache, with the zeros inserted behind an FF counted as each
// piece comes in: the least a reader of an unsynchronised tag must do.
std::size_t CountInsertedZerosOf(int fd, const Range& range)
{
    static std::vector<std::uint8_t> buffer(1 + 64 * 1024);
    buffer[0] = 0;  // no FF in front of the range
    std::size_t zeros = 0;
    for (std::int64_t done = 0; done < range.length;) {
        const auto room = static_cast<std::int64_t>(buffer.size() - 1);
        const ssize_t got = ::pread(fd, buffer.data() + 1, std::min(room, range.length - done), range.offset + done);
        if (got <= 0) break;
        zeros += static_cast<std::size_t>(
            ID3Module::CountInsertedZeros(std::span(buffer).first(static_cast<std::size_t>(got) + 1)));
        buffer[0] = buffer[static_cast<std::size_t>(got)];  // in front of the next piece
        done += got;
    }
    return zeros;
}

// The floor: one open, then only the bytes any reader must look at, each
// range in reads of at most 1 MiB into its place in an image of the tag,
// then close; with `walk`, also the least walk over what was read.
void PlainRead(const BenchFile& file, bool walk)
{
    static std::vector<std::uint8_t> image;
    constexpr std::int64_t chunk = 1024 * 1024;
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    ::fstat(fd, &info);
    benchmark::DoNotOptimize(info.st_size);
    std::size_t zeros = 0;
    for (const Range& range : file.floor) {
        if (walk && file.unsynchronised) {
            zeros += CountInsertedZerosOf(fd, range);
            continue;
        }
        if (image.size() < static_cast<std::size_t>(range.offset + range.length))
            image.resize(static_cast<std::size_t>(range.offset + range.length));
        for (std::int64_t done = 0; done < range.length;) {
            const std::int64_t at = range.offset + done;
            const ssize_t got = ::pread(fd, image.data() + at, std::min(chunk, range.length - done), at);
            if (got <= 0) break;
            benchmark::DoNotOptimize(image.data());
            done += got;
        }
    }
    ::close(fd);
    if (walk && file.hasFrames) {
        // Where unsynchronisation moved the headers, the walk follows the
        // delivered frame area: the same steps.
        const std::uint8_t* frames = file.unsynchronised ? file.frames.data() : image.data() + headerSize;
        const std::size_t size =
            file.unsynchronised ? file.frames.size() : static_cast<std::size_t>(file.tagBytes) - headerSize;
        benchmark::DoNotOptimize(FollowFrameSizes(frames, size));
    }
    benchmark::DoNotOptimize(zeros);
}

// The heap's peak of one read, after one that has loaded what a first
// conversion loads once for the whole process.
double PeakHeapOfARead(const std::filesystem::path& path)
{
    ReadLikeOpen(path);
    heapInUse = heapPeak = 0;
    countingHeap = true;
    ReadLikeOpen(path);
    countingHeap = false;
    return static_cast<double>(heapPeak);
}

void BM_ReadTag(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    const std::filesystem::path path = file.path;
    const double peakHeap = PeakHeapOfARead(path);
    for (auto _ : state) ReadLikeOpen(path);
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
    state.counters["peak_heap"] = peakHeap;
}

#if SONABEL_BENCH_TAGLIB
// TagLib reading the same tag and the fields the window shows, without
// the audio's properties.
void ReadWithTagLib(const char* path)
{
    TagLib::MPEG::File file(path, false);
    const TagLib::Tag* tag = file.ID3v2Tag() != nullptr ? static_cast<const TagLib::Tag*>(file.ID3v2Tag())
                                                        : static_cast<const TagLib::Tag*>(file.ID3v1Tag());
    if (tag == nullptr) return;
    benchmark::DoNotOptimize(tag->title());
    benchmark::DoNotOptimize(tag->artist());
    benchmark::DoNotOptimize(tag->album());
    benchmark::DoNotOptimize(tag->comment());
    benchmark::DoNotOptimize(tag->genre());
    benchmark::DoNotOptimize(tag->year());
    benchmark::DoNotOptimize(tag->track());
}

void BM_TagLib(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    for (auto _ : state) ReadWithTagLib(file.path.c_str());
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
}
#define SONABEL_TAGLIB_CASE(name, make) BENCHMARK_CAPTURE(BM_TagLib, name, make)
#else
#define SONABEL_TAGLIB_CASE(name, make) static_assert(true)
#endif

void BM_PlainRead(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    for (auto _ : state) PlainRead(file, false);
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
}

void BM_Floor(benchmark::State& state, const BenchFile& (*make)())
{
    const BenchFile& file = make();
    for (auto _ : state) PlainRead(file, true);
    state.SetBytesProcessed(state.iterations() * file.tagBytes);
}

#define SONABEL_BENCH_CASE(name, make)           \
    BENCHMARK_CAPTURE(BM_ReadTag, name, make);   \
    BENCHMARK_CAPTURE(BM_PlainRead, name, make); \
    BENCHMARK_CAPTURE(BM_Floor, name, make);     \
    SONABEL_TAGLIB_CASE(name, make)

SONABEL_BENCH_CASE(typical_300KB_picture, Typical);
SONABEL_BENCH_CASE(picture_20MB, LargePicture);
SONABEL_BENCH_CASE(unsynchronised_5MB, Unsynchronised);
SONABEL_BENCH_CASE(unsynchronised_50KB, SmallUnsynchronised);
SONABEL_BENCH_CASE(frames_10000, ManyFrames);
SONABEL_BENCH_CASE(repeated_shown_10000, RepeatedShown10000);
SONABEL_BENCH_CASE(repeated_shown_1000, RepeatedShown1000);
SONABEL_BENCH_CASE(id3v1_only_10MB_file, ID3v1Only);

// Each crafted tag as a file of its own, registered at start-up.
void RegisterCraftedTags()
{
    for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{1024} * 1024}) {
        const std::string label = size < 1024 * 1024 ? "64KiB" : "1MiB";
        for (testfiles::CraftedTag& tag : testfiles::CraftedTags(size)) {
            const BenchFile file =
                Write(tag.name + "-" + label + ".mp3", tag.file, static_cast<std::int64_t>(tag.file.size()), {});
            benchmark::RegisterBenchmark(("BM_Crafted/" + tag.name + "/" + label).c_str(),
                                         [file](benchmark::State& state) {
                                             const double peakHeap = PeakHeapOfARead(file.path);
                                             for (auto _ : state) ReadLikeOpen(file.path);
                                             state.SetBytesProcessed(state.iterations() * file.tagBytes);
                                             state.counters["peak_heap"] = peakHeap;
                                             state.counters["tag_bytes"] = static_cast<double>(file.tagBytes);
                                         });
        }
    }
}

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
            if (const auto bytes = run.counters.find("tag_bytes"); bytes != run.counters.end())
                row.tagBytes = bytes->second.value;
            double& best = name.starts_with("BM_ReadTag") || name.starts_with("BM_Crafted") ? row.read
                           : name.starts_with("BM_Floor")                                   ? row.floor
                           : name.starts_with("BM_TagLib")                                  ? row.tagLib
                                                                                            : row.io;
            best = best == 0 ? microseconds : std::min(best, microseconds);
            if (const auto peak = run.counters.find("peak_heap"); peak != run.counters.end())
                row.peakHeap = std::max(row.peakHeap, peak->second.value);
            if (std::ranges::find(order_, name.substr(slash + 1)) == order_.end())
                order_.push_back(name.substr(slash + 1));
        }
    }

    void PrintRatios() const
    {
        std::printf("\n%-24s %13s %13s %13s %7s %12s %12s %9s\n", "case", "Sonabel (us)", "I/O (us)", "floor (us)",
                    "ratio", "peak heap", "TagLib (us)", "/ TagLib");
        for (const std::string& name : order_) {
            const Row& row = rows_.at(name);
            if (row.tagBytes > 0) continue;
            std::printf("%-24s %13.1f %13.1f %13.1f %7.2f %9.0f KB %12.1f %9.2f\n", name.c_str(), row.read, row.io,
                        row.floor, row.floor > 0 ? row.read / row.floor : 0.0, row.peakHeap / 1024, row.tagLib,
                        row.tagLib > 0 ? row.read / row.tagLib : 0.0);
        }
        std::printf("\n%-48s %13s %14s %12s\n", "crafted tag", "Sonabel (us)", "ns per byte", "peak heap");
        for (const std::string& name : order_) {
            const Row& row = rows_.at(name);
            if (row.tagBytes == 0) continue;
            std::printf("%-48s %13.1f %14.2f %9.0f KB\n", name.c_str(), row.read, row.read * 1000 / row.tagBytes,
                        row.peakHeap / 1024);
        }
    }

private:
    struct Row {
        double read = 0, io = 0, floor = 0, tagLib = 0, peakHeap = 0, tagBytes = 0;
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> order_;
};

}  // namespace

// glibc's own allocator under the counting one.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    CountAllocated(block);
    return block;
}
void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    CountAllocated(block);
    return block;
}
void* realloc(void* old, std::size_t size)
{
    CountReleased(old);
    void* block = __libc_realloc(old, size);
    CountAllocated(block != nullptr || size == 0 ? block : old);  // a failed realloc keeps the old block
    return block;
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    void* block = __libc_memalign(alignment, size);
    CountAllocated(block);
    return block;
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    CountAllocated(block);
    *out = block;
    return 0;
}
void free(void* block)
{
    CountReleased(block);
    __libc_free(block);
}
}

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/sonabel-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
    RegisterCraftedTags();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
