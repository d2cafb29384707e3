// bmp_file.cpp - the .bmp reader.  Every size and offset in the file is
// checked against the bytes there are before it is used.
#include "bmp_file.h"

#include <cstdint>

namespace plat::gdi {

namespace {

// Decoding goes through the file in order: signature and header size, header fields, colour table,
// then pixel rows. Each check establishes the range that the following reads depend on, because
// U16 and U32 do no bounds checking themselves. The two header layouts are reduced to one set of
// variables, so everything after the header is shared. The resulting Surface has its top row first
// and holds 0xRRGGBB pixels, whichever way the file stores them.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(16) * 1024 * 1024;

uint16_t U16(std::span<const unsigned char> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t U32(std::span<const unsigned char> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

}  // namespace

std::optional<Surface> DecodeBmp(std::span<const unsigned char> bytes) {
    const size_t size = bytes.size();
    // The extra 4 bytes cover the header size field, which is read at offset 14 before the rest of
    // the header is known to exist.
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const uint64_t bitsOffset = U32(bytes, 10);
    const uint32_t headerSize = U32(bytes, kFileHeaderSize);
    // Sizes 13 to 39 are refused because the longer layout is read as far as its byte 35.
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) return std::nullopt;
    if (kFileHeaderSize + uint64_t(headerSize) > size) return std::nullopt;

    const size_t h = kFileHeaderSize;
    int64_t width, height;
    uint32_t planes, bitCount, compression = kCompressionNone, colorsUsed = 0;
    size_t entrySize;
    if (headerSize == kCoreHeaderSize) {
        // These fields are unsigned 16-bit, so an image with the short header is always bottom-up.
        width = U16(bytes, h + 4);
        height = U16(bytes, h + 6);
        planes = U16(bytes, h + 8);
        bitCount = U16(bytes, h + 10);
        entrySize = 3;
    } else {
        width = int32_t(U32(bytes, h + 4));
        height = int32_t(U32(bytes, h + 8));
        planes = U16(bytes, h + 12);
        bitCount = U16(bytes, h + 14);
        compression = U32(bytes, h + 16);
        colorsUsed = U32(bytes, h + 32);
        entrySize = 4;
    }
    const bool topDown = height < 0;
    // Height is held in 64 bits, so negating even the lowest 32-bit value does not overflow.
    if (topDown) height = -height;
    if (planes != 1 || compression != kCompressionNone) return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
    // These limits also keep the later stride and size products far inside 64 bits.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return std::nullopt;

    // The colour table follows the header; a palette image has at most
    // 2^bits entries, and a pixel beyond the entries given is black.
    uint64_t entries = 0;
    if (bitCount <= 8) {
        uint64_t full = uint64_t(1) << bitCount;
        // A count of zero means a full table: 16 entries at 4 bits. A count of 17 there is
        // refused, which also keeps the loop below within palette.
        entries = colorsUsed ? colorsUsed : full;
        if (entries > full) return std::nullopt;
    }
    const uint64_t tableOffset = kFileHeaderSize + uint64_t(headerSize);
    if (tableOffset + entries * entrySize > size) return std::nullopt;
    // The array has room for every 8-bit index, so a pixel value past the given entries still
    // reads a zeroed element.
    uint32_t palette[256] = {};
    for (uint64_t i = 0; i < entries; ++i) {
        size_t at = size_t(tableOffset + i * entrySize);
        palette[i] = (uint32_t(bytes[at + 2]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at];
    }

    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
    const uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
    // The offset is compared with size first, so the subtraction in the last test cannot wrap
    // below zero.
    if (bitsOffset < tableOffset || bitsOffset > size || stride * uint64_t(height) > size - bitsOffset)
        return std::nullopt;

    Surface out{int(width), int(height)};
    for (int64_t row = 0; row < height; ++row) {
        const unsigned char* src = bytes.data() + bitsOffset + uint64_t(row) * stride;
        // In a bottom-up image of height 3, file row 0 lands on y = 2.
        const int y = int(topDown ? row : height - 1 - row);
        uint32_t* dst = out.row(y);
        for (int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1: dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            // The even pixel is in the high half of the byte, the odd one in the low half.
            case 4: dst[x] = palette[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)]; break;
            case 8: dst[x] = palette[src[x]]; break;
            case 24: dst[x] = (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3]; break;
            case 32: dst[x] = (uint32_t(src[x * 4 + 2]) << 16) | (uint32_t(src[x * 4 + 1]) << 8) | src[x * 4]; break;
            }
        }
    }
    return out;
}

}  // namespace plat::gdi
