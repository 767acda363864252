/*
 * Converts between the bytes of a RIFF/WAVE file and interleaved 16-bit samples, with every number
 * on disk little-endian. Reading loads the whole file into a string, then walks its chunks in
 * order, remembering the format chunk until the first data chunk arrives, which ends the walk.
 * Writing uses one fixed layout: a 16-byte format chunk followed directly by 16-bit PCM data.
 * Reading and writing both report failure by throwing std::runtime_error.
 */
#include "audio/wav_file.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cb {

namespace {

// The caller checks that four bytes exist from `at`. Reading them as unsigned keeps a byte such as
// 0x80 from spreading its sign over the higher ones, and the top byte is widened first so the
// shift stays out of int's sign bit.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16_at(const std::string& b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

WavSound parse_wav(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a WAV file");
    int format = 0, channels = 0, bits = 0;
    long rate = 0;
    bool have_fmt = false;
    // A chunk needs its full 8-byte header to be looked at; a shorter tail ends the walk.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::uint32_t size = u32_at(b, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps this subtraction from going below zero, while body + size could
        // wrap where size_t has 32 bits.
        if (size > b.size() - body) throw std::runtime_error("chunk \"" + id + "\" is cut off");
        if (id == "fmt ") {
            if (size < 16) throw std::runtime_error("format chunk too short");
            format = u16_at(b, body);
            channels = u16_at(b, body + 2);
            rate = u32_at(b, body + 4);
            bits = u16_at(b, body + 14);
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt) throw std::runtime_error("data before the format chunk");
            if (format != 1)
                throw std::runtime_error("not PCM (format " + std::to_string(format) + ")");
            if (channels < 1 || channels > 2)
                throw std::runtime_error(std::to_string(channels) + " channels (1 or 2 wanted)");
            if (bits != 8 && bits != 16)
                throw std::runtime_error(std::to_string(bits) + "-bit samples (8 or 16 wanted)");
            if (rate < 1000 || rate > 192000)
                throw std::runtime_error("sample rate " + std::to_string(rate));
            WavSound s;
            s.rate = static_cast<int>(rate);
            s.channels = channels;
            const std::size_t n = size / static_cast<std::size_t>(bits / 8);
            // Only whole frames are kept: 7 samples in stereo become 6.
            s.samples.resize(n - n % static_cast<std::size_t>(channels));
            // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (std::size_t i = 0; i < s.samples.size(); ++i)
                s.samples[i] = bits == 16
                                   ? static_cast<std::int16_t>(u16_at(b, body + 2 * i))
                                   : static_cast<std::int16_t>(
                                         (static_cast<unsigned char>(b[body + i]) - 128) * 256);
            if (s.samples.empty()) throw std::runtime_error("no samples");
            return s;
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one padding byte that its
        // size leaves out.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(have_fmt ? "no data chunk" : "no format chunk");
}

WavSound read_wav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse_wav(bytes.str());
}

void write_wav(const std::filesystem::path& file, const WavSound& s) {
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out.write(b, 2);
    };
    const auto bytes = static_cast<std::uint32_t>(s.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(s.channels));
    u32(static_cast<std::uint32_t>(s.rate));
    u32(static_cast<std::uint32_t>(s.rate * s.channels * 2));
    u16(static_cast<std::uint16_t>(s.channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::int16_t v : s.samples) u16(static_cast<std::uint16_t>(v));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace cb
