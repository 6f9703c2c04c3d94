// A test model: the ID3v2 reader as it was before it learnt to decode only
// the last frame of each shown ID. Every frame that fills a field is read
// whole and decoded where it stands, so the last one wins by overwriting.
#pragma once

#include <tagreader/ID3Module.h>

#include <filesystem>

namespace eagermodel {

ID3Module::ID3v2Tag ReadID3v2TagEagerly(const std::filesystem::path& path);

}  // namespace eagermodel
