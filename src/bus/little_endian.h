// Little-endian halfwords and words in the console's byte buffers, each one
// host load or store (with a byte swap on a big-endian host).
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t load_le16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap16(v);
#endif
    return v;
}

inline uint32_t load_le32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void store_le16(uint8_t* p, uint32_t value) {
    uint16_t v = static_cast<uint16_t>(value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap16(v);
#endif
    memcpy(p, &v, 2);
}

inline void store_le32(uint8_t* p, uint32_t value) {
    uint32_t v = value;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    memcpy(p, &v, 4);
}
