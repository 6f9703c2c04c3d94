// Whole ID3v2 tags in the shapes that cost a reader the most per stored
// byte: long runs a byte rule has to walk, frames as small as they come,
// texts that never end, the shown frames again and again. Each is about
// `tagBytes` long, so that a reader's time per stored byte can be compared
// across sizes; the benchmark times them and the fuzzer starts from them.
#pragma once

#include "TestFiles.h"

#include <string>
#include <vector>

namespace testfiles {

struct CraftedTag {
    std::string name;
    Bytes file;  // header and tag, no audio
};

std::vector<CraftedTag> CraftedTags(std::size_t tagBytes);

}  // namespace testfiles
