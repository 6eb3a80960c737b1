// SPDX-License-Identifier: MIT
/* The diskhatch stub as read-only data of the Linux diskwright, between the
   labels dw_linked_stub and dw_linked_stub_end (main.cpp registers it with
   the core). Built without DISKWRIGHT_STUB_FILE the two labels coincide: the
   program carries no stub and refuses to make .exe images.

   Allocated data in .rodata, not bytes appended after the program's end:
   strip, install -s and the distributions' packaging keep every allocated
   section, and the program copies the stub from its memory, so replacing or
   removing the program file while it runs (an upgrade) changes nothing. */
        .section .rodata.diskhatch, "a", @progbits
        .balign 16
        .globl  dw_linked_stub
        .hidden dw_linked_stub
        .type   dw_linked_stub, @object
dw_linked_stub:
#ifdef DISKWRIGHT_STUB_FILE
        .incbin DISKWRIGHT_STUB_FILE
#endif
        .globl  dw_linked_stub_end
        .hidden dw_linked_stub_end
dw_linked_stub_end:
        .size   dw_linked_stub, dw_linked_stub_end - dw_linked_stub

        .section .note.GNU-stack, "", @progbits
