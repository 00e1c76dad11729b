#pragma once
// Whether a WAV file is laid out exactly as the pedal reads it, so that it may go onto
// the drive byte for byte: anything else is written anew with a clean header.

#include "formats/byte_source.hpp"

#include <cstddef>

namespace vesparo {

// A file may carry its pitch comment and a little other metadata; a walk through more
// chunks than this is no longer a plain file.
inline constexpr std::size_t PEDAL_LAYOUT_MAX_CHUNKS = 8;

// True when the RIFF size is the file's length less 8; one "fmt " chunk of 16 or 18
// bytes declares integer PCM (not the extensible form), one channel, 16 bits, a block
// alignment of 2 and a byte rate of twice the sample rate; one data chunk of an even
// length follows it; every chunk lies inside the file, the walk ends at its end (only
// the last chunk may lack its pad byte), and there are at most PEDAL_LAYOUT_MAX_CHUNKS.
bool has_pedal_layout(ByteSource& source);

}  // namespace vesparo
