// SPDX-License-Identifier: MIT
/* The viewer ROM: puts the scene's blocks where the console's video hardware
   reads them, through the BIOS unpacking calls the case names, turns the
   display on and reports in the status word. Scrolling is left to the
   harness, which sets the offset registers between frames. */

#include "scene.h"
#include "viewer_status.h"

#define REG16(address) (*(volatile uint16_t*)(address))
#define DISPLAY_CONTROL REG16(0x04000000u)
#define BG0_CONTROL REG16(0x04000008u)
#define BG1_CONTROL REG16(0x0400000Au)
#define BG2_CONTROL REG16(0x0400000Cu)
#define BG0_SCROLL_X REG16(0x04000010u)
#define BG0_SCROLL_Y REG16(0x04000012u)
#define BG1_SCROLL_X REG16(0x04000014u)
#define BG1_SCROLL_Y REG16(0x04000016u)
#define BG2_PA REG16(0x04000020u)
#define BG2_PB REG16(0x04000022u)
#define BG2_PC REG16(0x04000024u)
#define BG2_PD REG16(0x04000026u)
#define BG2_X (*(volatile uint32_t*)0x04000028u)
#define BG2_Y (*(volatile uint32_t*)0x0400002Cu)

#define BG_PALETTE ((volatile uint16_t*)0x05000000u)
#define OBJ_PALETTE ((volatile uint16_t*)0x05000200u)
#define VRAM ((volatile uint16_t*)0x06000000u)
#define OBJ_TILES ((volatile uint16_t*)0x06010000u)
#define OAM ((volatile uint16_t*)0x07000000u)

#define FORCED_BLANK 0x0080u
#define ONE_DIMENSIONAL_SPRITES 0x0040u
#define SHOW_BG0 0x0100u
#define SHOW_BG2 0x0400u
#define AFFINE_WRAP 0x2000u
#define SHOW_SPRITES 0x1000u
#define SPRITE_HIDDEN 0x0200u
#define SPRITE_256_COLOURS 0x2000u
#define BG_256_COLOURS 0x0080u

/* Background tiles from character block 0, the map from screen block 28 on:
   room for 56 KiB of tiles below up to four blocks of map. A second map
   starts at block 30: two backgrounds of one block each. */
#define MAP_BLOCK 28u
#define SECOND_MAP_BLOCK 30u
#define BG_TILE_BYTES (MAP_BLOCK * 0x800u)
#define MAP_BYTES (4u * 0x800u)
#define BITMAP_BYTES (240u * 160u * 2u)
#define SPRITE_TILE_BYTES 0x8000u
#define PALETTE_BYTES 0x200u

/* A stream's first byte names its codec in the high nibble. */
#define CODEC_LZ77 0x10u
#define CODEC_HUFFMAN 0x20u
#define CODEC_RL 0x30u

static uint8_t workBuffer[BITMAP_BYTES] __attribute__((section(".ewram"), aligned(4)));

#define BIOS_UNPACK(call, source, destination)                                        \
    do {                                                                              \
        register const void* r0 __asm__("r0") = (source);                             \
        register void* r1 __asm__("r1") = (destination);                              \
        __asm__ volatile("swi " #call : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory"); \
    } while (0)

static void Stop(uint32_t status) {
    *(volatile uint32_t*)VIEWER_STATUS_ADDRESS = status;
    for (;;) {
    }
}

/* Video memory takes 16-bit and 32-bit writes only. */
static void Copy16(volatile uint16_t* destination, const void* source, uint32_t size) {
    const uint16_t* from = source;
    for (uint32_t i = 0; i < (size + 1u) / 2u; ++i) destination[i] = from[i];
}

/* Before a call that unpacks straight into video memory: a byte it reads
   back before writing it shows as this pattern rather than as the zero that
   video memory starts with, which a run of zeros would hide. */
static void Fill16(volatile uint16_t* destination, uint16_t value, uint32_t size) {
    for (uint32_t i = 0; i < (size + 1u) / 2u; ++i) destination[i] = value;
}

#define STALE_PATTERN 0xA55Au

static void Unpack(const struct Block* block, volatile uint16_t* destination, uint32_t capacity) {
    const uint8_t* bytes = block->bytes;
    if (block->unpack == UNPACK_COPY) {
        if (block->size > capacity) Stop(VIEWER_STATUS_TOO_LARGE);
        Copy16(destination, bytes, block->size);
        return;
    }
    const uint32_t codec = bytes[0] & 0xF0u;
    const uint32_t size = bytes[1] | ((uint32_t)bytes[2] << 8) | ((uint32_t)bytes[3] << 16);
    if (size > capacity) Stop(VIEWER_STATUS_TOO_LARGE);
    void* target = (void*)destination;
    switch (block->unpack) {
        case UNPACK_LZ77_WRAM:
            if (codec != CODEC_LZ77) Stop(VIEWER_STATUS_WRONG_CODEC);
            BIOS_UNPACK(0x11, bytes, workBuffer);
            break;
        case UNPACK_LZ77_VRAM:
            if (codec != CODEC_LZ77) Stop(VIEWER_STATUS_WRONG_CODEC);
            Fill16(destination, STALE_PATTERN, size);
            BIOS_UNPACK(0x12, bytes, target);
            return;
        case UNPACK_HUFFMAN:
            if (codec != CODEC_HUFFMAN) Stop(VIEWER_STATUS_WRONG_CODEC);
            BIOS_UNPACK(0x13, bytes, workBuffer);
            break;
        case UNPACK_RL_WRAM:
            if (codec != CODEC_RL) Stop(VIEWER_STATUS_WRONG_CODEC);
            BIOS_UNPACK(0x14, bytes, workBuffer);
            break;
        case UNPACK_RL_VRAM:
            if (codec != CODEC_RL) Stop(VIEWER_STATUS_WRONG_CODEC);
            Fill16(destination, STALE_PATTERN, size);
            BIOS_UNPACK(0x15, bytes, target);
            return;
        default:
            Stop(VIEWER_STATUS_BAD_SCENE);
    }
    Copy16(destination, workBuffer, size);
}

static uint32_t TileBytes(void) {
    return scene.tileBits == 8u ? 64u : 32u;
}

/* The tiles from tile number scene.tileOffset on. */
static void UnpackBackgroundTiles(void) {
    const uint32_t offsetBytes = scene.tileOffset * TileBytes();
    if (offsetBytes >= BG_TILE_BYTES) Stop(VIEWER_STATUS_TOO_LARGE);
    Unpack(&scene.tiles, VRAM + offsetBytes / 2u, BG_TILE_BYTES - offsetBytes);
}

static void ShowTextBackground(void) {
    UnpackBackgroundTiles();
    Unpack(&scene.map, VRAM + MAP_BLOCK * 0x800u / 2u, MAP_BYTES);
    /* A bank's colour 0 is never drawn: the backdrop, colour 0 of bank 0,
       shows there, so it takes the picture's colour 0 too. */
    Unpack(&scene.palette, BG_PALETTE + scene.paletteBank * 16u, PALETTE_BYTES);
    BG_PALETTE[0] = BG_PALETTE[scene.paletteBank * 16u];
    BG0_CONTROL = (uint16_t)((scene.tileBits == 8u ? BG_256_COLOURS : 0u) | (MAP_BLOCK << 8) |
                             (scene.backgroundSize << 14));
    BG0_SCROLL_X = 0;
    BG0_SCROLL_Y = 0;
    DISPLAY_CONTROL = SHOW_BG0;
}

static void ShowAffineBackground(void) {
    UnpackBackgroundTiles();
    Unpack(&scene.map, VRAM + MAP_BLOCK * 0x800u / 2u, MAP_BYTES);
    Unpack(&scene.palette, BG_PALETTE, PALETTE_BYTES);
    BG2_CONTROL = (uint16_t)((MAP_BLOCK << 8) | AFFINE_WRAP | (scene.backgroundSize << 14));
    BG2_PA = 0x100u;
    BG2_PB = 0u;
    BG2_PC = 0u;
    BG2_PD = 0x100u;
    BG2_X = 0u;
    BG2_Y = 0u;
    DISPLAY_CONTROL = 2u | SHOW_BG2;
}

/* Background 0 is shown; the harness turns to background 1 for the second
   picture. */
static void ShowTwoBackgrounds(void) {
    UnpackBackgroundTiles();
    Unpack(&scene.map, VRAM + MAP_BLOCK * 0x800u / 2u, 0x800u);
    Unpack(&scene.secondMap, VRAM + SECOND_MAP_BLOCK * 0x800u / 2u, 0x800u);
    Unpack(&scene.palette, BG_PALETTE, PALETTE_BYTES);
    const uint16_t colours = scene.tileBits == 8u ? BG_256_COLOURS : 0u;
    BG0_CONTROL = (uint16_t)(colours | (MAP_BLOCK << 8));
    BG1_CONTROL = (uint16_t)(colours | (SECOND_MAP_BLOCK << 8));
    BG0_SCROLL_X = 0;
    BG0_SCROLL_Y = 0;
    BG1_SCROLL_X = 0;
    BG1_SCROLL_Y = 0;
    DISPLAY_CONTROL = SHOW_BG0;
}

static void ShowBitmap(void) {
    Unpack(&scene.tiles, VRAM, BITMAP_BYTES);
    DISPLAY_CONTROL = 3u | 0x0400u; /* mode 3 shows its frame as background 2 */
}

/* Frame k is sprite k, at the place the sheet gives it, starting at tile k
   times the frame's tiles: in one-dimensional mapping, sprite tile numbers
   count 32 bytes, two for an 8-bit tile. */
static void ShowSprite(void) {
    Unpack(&scene.tiles, OBJ_TILES, SPRITE_TILE_BYTES);
    Unpack(&scene.palette, OBJ_PALETTE, PALETTE_BYTES);
    BG_PALETTE[0] = (uint16_t)scene.backdrop;
    if (scene.frameCount > 128u || scene.framesAcross == 0u) Stop(VIEWER_STATUS_BAD_SCENE);
    for (uint32_t sprite = scene.frameCount; sprite < 128u; ++sprite) {
        OAM[sprite * 4u] = SPRITE_HIDDEN;
    }
    const uint32_t unitsPerTile = scene.tileBits == 8u ? 2u : 1u;
    for (uint32_t frame = 0; frame < scene.frameCount; ++frame) {
        const uint32_t x = frame % scene.framesAcross * scene.frameWidth;
        const uint32_t y = frame / scene.framesAcross * scene.frameHeight;
        OAM[frame * 4u] = (uint16_t)((scene.spriteShape << 14) |
                                     (scene.tileBits == 8u ? SPRITE_256_COLOURS : 0u) | y);
        OAM[frame * 4u + 1u] = (uint16_t)((scene.spriteSize << 14) | x);
        OAM[frame * 4u + 2u] = (uint16_t)(frame * scene.frameTiles * unitsPerTile);
    }
    DISPLAY_CONTROL = SHOW_SPRITES | ONE_DIMENSIONAL_SPRITES;
}

int main(void) {
    DISPLAY_CONTROL = FORCED_BLANK;
    switch (scene.layout) {
        case LAYOUT_TEXT_BACKGROUND:
            ShowTextBackground();
            break;
        case LAYOUT_BITMAP:
            ShowBitmap();
            break;
        case LAYOUT_SPRITE:
            ShowSprite();
            break;
        case LAYOUT_AFFINE_BACKGROUND:
            ShowAffineBackground();
            break;
        case LAYOUT_TWO_BACKGROUNDS:
            ShowTwoBackgrounds();
            break;
        default:
            Stop(VIEWER_STATUS_BAD_SCENE);
    }
    Stop(VIEWER_STATUS_SHOWN);
    return 0;
}
