// Reads the PCM WAV files of content/sounds (8 or 16 bit, mono or stereo) into 16-bit
// samples for the sound output, and writes them back (the listen tool's recording).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cb {

struct WavSound {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// Throws std::runtime_error with what is wrong with the file.
WavSound read_wav(const std::filesystem::path& file);
// The same from bytes already read: for files and for tests of broken ones.
WavSound parse_wav(const std::string& bytes);
void write_wav(const std::filesystem::path& file, const WavSound& sound);

}  // namespace cb
