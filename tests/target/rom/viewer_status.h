// SPDX-License-Identifier: MIT
#ifndef KESTRIN_VIEWER_STATUS_H
#define KESTRIN_VIEWER_STATUS_H

/* Where the viewer ROM tells the harness how its set-up went: the first word
   of the external work memory, which the linker script keeps free. Shared by
   the ROM and the harness, so constants only. */
#define VIEWER_STATUS_ADDRESS 0x02000000u

#define VIEWER_STATUS_RUNNING 0x00000000u
#define VIEWER_STATUS_SHOWN 0x5348574Eu
/* A stream's header names another codec than the case's BIOS call. */
#define VIEWER_STATUS_WRONG_CODEC 0xE0000001u
/* A block unpacks to more bytes than its place in video memory holds. */
#define VIEWER_STATUS_TOO_LARGE 0xE0000002u
/* The scene asks for a layout or a call the viewer does not know. */
#define VIEWER_STATUS_BAD_SCENE 0xE0000003u

#endif
