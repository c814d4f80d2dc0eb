/* A DOS .COM: one segment, loaded at offset 100h, the start-up code first. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /* The stack grows down from the end of the segment: at least 4 KB of it. */
    ASSERT(__bss_end <= 0xF000, "VOLGAUGE.COM leaves less than 4 KB of its segment for the stack")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
