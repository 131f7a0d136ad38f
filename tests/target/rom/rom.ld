/* SPDX-License-Identifier: MIT */
/* Memory of the handheld as the test ROMs use it: code and constants in the
   cartridge, data in the fast internal work memory below the stacks, large
   unpacking buffers in the external work memory. The first 16 bytes of the
   external work memory are the viewer's status words, read by the harness. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY {
    rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
    ewram (rw)  : ORIGIN = 0x02000010, LENGTH = 256K - 16
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 28K
}

__stack_user = 0x03007F00;
__stack_irq = 0x03007FA0;
__stack_svc = 0x03007FE0;

SECTIONS {
    .text : {
        KEEP(*(.header))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom
    .data : {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > iwram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > iwram
    .ewram (NOLOAD) : {
        *(.ewram .ewram.*)
    } > ewram
    /DISCARD/ : {
        *(.ARM.exidx* .ARM.extab* .comment .note*)
    }
}
