/* SPDX-License-Identifier: MIT */
@ Start-up code and cartridge header of the test ROMs.
@
@ The console starts the cartridge at its first word, in ARM state, with a
@ 192-byte header in front of the code: a branch over it, the boot logo,
@ the title and codes, the fixed byte 0x96 at 0xB2 and a complement check of
@ 0xA0-0xBC at 0xBD. The logo is left blank: the emulator's built-in BIOS
@ skips the boot animation and starts the cartridge without looking at it.
@ The check is written after linking by the test harness.

    .section .header, "ax"
    .arm
    .global _start
_start:
    b       reset
    .fill   156, 1, 0           @ 0x04: boot logo
    .ascii  "KESTRIN VIEW"      @ 0xA0: title, 12 bytes
    .ascii  "KVEW"              @ 0xAC: game code
    .ascii  "00"                @ 0xB0: maker code
    .byte   0x96                @ 0xB2: fixed value
    .byte   0                   @ 0xB3: main unit code
    .byte   0                   @ 0xB4: device type
    .fill   7, 1, 0             @ 0xB5: reserved
    .byte   0                   @ 0xBC: software version
    .byte   0                   @ 0xBD: complement check, patched after linking
    .fill   2, 1, 0             @ 0xBE: reserved

reset:
    @ A stack for each mode the program or an interrupt may run in, with
    @ interrupts kept off: the viewer draws once and never waits for one.
    msr     cpsr_c, #0xD2       @ IRQ mode
    ldr     sp, =__stack_irq
    msr     cpsr_c, #0xD3       @ supervisor mode, where BIOS calls run
    ldr     sp, =__stack_svc
    msr     cpsr_c, #0xDF       @ system mode, for the program
    ldr     sp, =__stack_user

    @ Initialised data from the cartridge into work memory, then zeroed data.
    ldr     r0, =__data_load
    ldr     r1, =__data_start
    ldr     r2, =__data_end
1:  cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     1b
    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    mov     r3, #0
2:  cmp     r1, r2
    strlo   r3, [r1], #4
    blo     2b

    ldr     r0, =main
    mov     lr, pc
    bx      r0
3:  b       3b
    .pool
