// SPDX-License-Identifier: MIT
#ifndef KESTRIN_SCENE_H
#define KESTRIN_SCENE_H

/* What one test ROM shows: the case's generated source fills in `scene` with
   the blocks of the files under test and how to unpack each. */

#include <stdint.h>

enum Layout {
    LAYOUT_TEXT_BACKGROUND, /* tiles, a 32x32-entry map and a palette on background 0 */
    LAYOUT_BITMAP,          /* a 240x160 BGR555 frame in mode 3 */
    LAYOUT_SPRITE           /* tiles in one-dimensional mapping and a palette on sprite 0 */
};

enum Unpack {
    UNPACK_COPY,
    UNPACK_LZ77_WRAM, /* BIOS call 0x11 into work memory, then copied */
    UNPACK_LZ77_VRAM, /* BIOS call 0x12 straight into video memory */
    UNPACK_HUFFMAN,   /* BIOS call 0x13 into work memory, then copied */
    UNPACK_RL_WRAM,   /* BIOS call 0x14 into work memory, then copied */
    UNPACK_RL_VRAM    /* BIOS call 0x15 straight into video memory */
};

struct Block {
    const void* bytes;
    uint32_t size;
    uint32_t unpack;
};

struct Scene {
    uint32_t layout;
    uint32_t tileBits;
    /* Sprites only: the shape (0 square, 1 wide, 2 tall) and size (0-3)
       fields of the sprite's attributes. */
    uint32_t spriteShape;
    uint32_t spriteSize;
    /* Sprites only: the BGR555 colour behind them. */
    uint32_t backdrop;
    struct Block tiles; /* the pixels for a bitmap */
    struct Block map;
    struct Block palette;
};

extern const struct Scene scene;

#endif
