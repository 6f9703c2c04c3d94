// write_crafted_seeds FOLDER: the crafted worst-case tags, 64 KiB each, as
// seeds. Mutation alone does not grow a long run behind a tag's flags, so
// the shapes that are slow for a reader are given to the fuzzer whole.
#include <tests/CraftedTags.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_crafted_seeds FOLDER\n");
        return 2;
    }
    for (const testfiles::CraftedTag& tag : testfiles::CraftedTags(64 * 1024)) {
        std::ofstream out(std::string(argv[1]) + "/crafted-" + tag.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(tag.file.data()), static_cast<std::streamsize>(tag.file.size()));
        if (!out) return 1;
    }
    return 0;
}
