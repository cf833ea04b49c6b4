/*
 * Reads chunk headers and finds where each next chunk starts, stepping past a zero pad byte after
 * an odd-sized body.
 */
#include "ChunkReader.h"

namespace kelvorin {

ChunkHeader ReadChunkHeader(FileCursor& in)
{
    ChunkHeader chunk;
    chunk.offset = in.Position();
    in.ReadBytes(chunk.id.data(), chunk.id.size());
    chunk.size = static_cast<std::uint32_t>(in.ReadInt32());
    return chunk;
}

std::int64_t NextChunkOffset(FileCursor& in, std::int64_t bodyEnd, std::uint64_t size, std::int64_t end)
{
    // An even body, or one reaching `end`, has no pad byte to look for.
    if (size % 2 == 0 || bodyEnd >= end)
        return bodyEnd;
    std::uint8_t pad = 0xFF;
    in.Seek(bodyEnd);
    in.ReadBytes(&pad, 1);
    return pad == 0 ? bodyEnd + 1 : bodyEnd;
}

}  // namespace kelvorin
