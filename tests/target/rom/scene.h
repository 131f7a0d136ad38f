// SPDX-License-Identifier: MIT
#ifndef KESTRIN_SCENE_H
#define KESTRIN_SCENE_H

/* What one test ROM shows: the case's generated source fills in `scene` with
   the blocks of the files under test and how to unpack each. */

#include <stdint.h>

enum Layout {
    LAYOUT_TEXT_BACKGROUND,   /* tiles, a map of 1 to 4 screen blocks and a palette on
                                 background 0 */
    LAYOUT_BITMAP,            /* a 240x160 BGR555 frame in mode 3 */
    LAYOUT_SPRITE,            /* tiles in one-dimensional mapping and a palette: one sprite
                                 a frame, the frames placed as the sheet holds them */
    LAYOUT_AFFINE_BACKGROUND, /* 8-bit tiles, a map of bytes and a palette on background 2
                                 in mode 2, neither turned nor scaled */
    LAYOUT_TWO_BACKGROUNDS    /* one tile set and palette, the first map on background 0,
                                 the second on background 1 */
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
       fields of a frame's attributes. */
    uint32_t spriteShape;
    uint32_t spriteSize;
    /* Sprites only: the BGR555 colour behind them. */
    uint32_t backdrop;
    /* Sprites only: the frames, how many stand side by side in the sheet,
       their width and height in pixels, and their tiles each. */
    uint32_t frameCount;
    uint32_t framesAcross;
    uint32_t frameWidth;
    uint32_t frameHeight;
    uint32_t frameTiles;
    /* Backgrounds: the size field of the control register (text: 0 256x256,
       1 512x256, 2 256x512, 3 512x512; affine: 0 128 to 3 1024 square). */
    uint32_t backgroundSize;
    /* Text backgrounds: the palette bank the map names, and the tile number
       at which the tiles are loaded. */
    uint32_t paletteBank;
    uint32_t tileOffset;
    struct Block tiles; /* the pixels for a bitmap */
    struct Block map;
    struct Block palette;
    struct Block secondMap; /* LAYOUT_TWO_BACKGROUNDS only */
};

extern const struct Scene scene;

#endif
