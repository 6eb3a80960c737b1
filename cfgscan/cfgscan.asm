; SPDX-License-Identifier: MIT
; cfgscan: configuration checker for the Zarn portable computers.
;
; A 16-bit real-mode DOS program (MZ executable) for 8086-class processors.
; It checks that it runs on one of the maker's machines, probes the hardware
; and prints a paged report in 80 x 25 text mode, then waits for Return,
; restores the screen and ends. No arguments, no files, no settings.
;
; Build: nasm -f bin -o cfgscan.exe cfgscan.asm   (-DMAP_FILE=name for a map)
;
; This file holds the MZ header, the program flow and the text output
; primitives. The probes live in their own files, included at the end:
;   system.asm   ROM BIOS date, processor, coprocessor, keyboard, video
;                cartridge and colour map
;   memory.asm   conventional, expanded and extended memory
;   drives.asm   hard disk, floppy drives, pouch tape and serial port
;   modem.asm    the modem on the serial port at 3F8h
;   busrom.asm   external bus devices and application ROM sockets
;
; Memory map of the loaded program (segments are paragraphs above the load
; segment, which DOS places right after the PSP):
;
;   +0            code     all procedures; no data
;   +CODE_PARAS   data     texts and every variable (all state is static)
;   +WORK_PARA    work     ROM slot service work area, WORK_AREA_SIZE bytes,
;                          not stored in the file: zeroed at start-up
;   +BUFFER_PARA  buffers  work buffers of the probes, not stored in the file
;   +STACK_PARA   stack    STACK_SIZE bytes, not stored in the file (minalloc)
;
; The stack comes last, so its segment tells how high the program reaches.
;
; CS = code, DS = data for the whole run, SS:SP = stack from the header.
; Interrupt handlers (INT 1Ch, INT 23h) are in the code segment.

        cpu 8086
        bits 16

%ifdef MAP_FILE
        [map all MAP_FILE]
%endif

STACK_SIZE      equ 512         ; the ROM window check assumes exactly this
WORK_AREA_SIZE  equ 2048

%if STACK_SIZE != 512
  %error "report_app_roms compares SS with 7FE0h: the stack must be 512 bytes"
%endif
%if WORK_AREA_SIZE % 16
  %error "the work area must fill whole paragraphs"
%endif

; Interrupts and service codes.
INT_VIDEO       equ 10h
INT_MAKER       equ 15h         ; the maker's BIOS services (AH = E4h slots)
INT_KEYBOARD    equ 16h
INT_DOS         equ 21h
VEC_BREAK       equ 23h
VEC_TIMER_HOOK  equ 1Ch

VIDEO_SET_MODE  equ 00h
VIDEO_SET_CURSOR equ 02h
VIDEO_GET_CURSOR equ 03h
VIDEO_GET_MODE  equ 0Fh
TEXT_MODE_80X25 equ 02h

KEY_READ        equ 00h
KEY_STATUS      equ 01h

DOS_PUT_CHAR    equ 02h
DOS_GET_CHAR_NO_ECHO equ 07h
DOS_PUT_TEXT    equ 09h
DOS_SET_VECTOR  equ 25h
DOS_BREAK_CHECK equ 33h
DOS_GET_VECTOR  equ 35h
DOS_EXIT        equ 4Ch

CR              equ 0Dh
LF              equ 0Ah

PAGE_LINES      equ 20          ; page_check prompts once this many are counted
VALUE_COLUMN_2  equ 48          ; where the second value of an entry begins

; Machine identification block in the system ROM.
ID_SIGNATURE_SEG equ 0FDFDh
ID_SIGNATURE_OFS equ 000Ch
ID_SIGNATURE    equ 2D2Dh       ; "--"
ID_BYTE_SEG     equ 0F000h
ID_BYTE_OFS     equ 0DFFEh

; ---------------------------------------------------------------------------
section header  start=0 vstart=0
; ---------------------------------------------------------------------------

header_begin:
        db 'MZ'                         ; signature
        dw IMAGE_SIZE % 512             ; bytes in the last 512-byte page
        dw (IMAGE_SIZE + 511) / 512     ; 512-byte pages in the file
        dw RELOC_COUNT                  ; relocation entries
        dw HEADER_PARAS                 ; header size in paragraphs
        dw EXTRA_PARAS                  ; minimum extra paragraphs: buffers, stack
        dw EXTRA_PARAS                  ; maximum extra paragraphs: the same
        dw STACK_PARA                   ; initial SS, relative to the load segment
        dw STACK_SIZE                   ; initial SP
        dw 0                            ; checksum (not used)
        dw start                        ; initial IP
        dw 0                            ; initial CS, relative: code comes first
        dw reloc_table                  ; file offset of the relocation table
        dw 0                            ; overlay number
reloc_table:
        dw reloc_data_main + 1, 0       ; immediates that hold the data segment
        dw reloc_data_hook + 1, 0
RELOC_COUNT     equ ($ - reloc_table) / 4
        align 16, db 0
header_end:

HEADER_PARAS    equ (header_end - header_begin) / 16

; ---------------------------------------------------------------------------
section code    follows=header align=16 vstart=0
; ---------------------------------------------------------------------------

code_begin:

; Program entry. DOS has set SS:SP from the header; DS = ES = PSP.
start:
reloc_data_main:
        mov ax, DATA_PARA               ; relocated by DOS
        mov ds, ax
        mov [psp_segment], es
        add ax, WORK_PARA - DATA_PARA
        mov [work_segment], ax
        mov es, ax                      ; the work area starts out as zeros
        xor di, di
        xor ax, ax
        mov cx, WORK_AREA_SIZE / 2
        cld
        rep stosw

        call check_machine
        jnc .supported
        mov dx, text_not_supported      ; nothing else has been touched
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        jmp .exit

.supported:
        mov ah, VIDEO_GET_MODE
        int INT_VIDEO
        mov [saved_video_mode], al
        call clear_screen
        mov dx, text_please_wait
        mov ah, DOS_PUT_TEXT
        int INT_DOS

        mov ax, (DOS_BREAK_CHECK << 8) | 01h    ; set break checking ...
        mov dl, 0                               ; ... off (not restored)
        int INT_DOS

        push ds
        push cs
        pop ds
        mov dx, break_handler           ; the break keys are ignored from now on
        mov ax, (DOS_SET_VECTOR << 8) | VEC_BREAK
        int INT_DOS
        pop ds

        call install_timer_hook
        call set_model_code
        call read_keyboard_firmware     ; while the wait text is shown
        call probe_modem

        call clear_screen
        call print_report

        mov dx, text_scanning_complete
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        call wait_for_return

        call remove_timer_hook
        mov ah, VIDEO_SET_MODE
        mov al, [saved_video_mode]
        int INT_VIDEO

.exit:
        mov ax, (DOS_EXIT << 8) | 0
        int INT_DOS

; check_machine: is this one of the maker's machines?
; INP:  the identification block in the system ROM
; OUT:  CF clear = supported, [machine_id] = ID byte; CF set = refused
; CHG:  AX, BX, ES
; STT:  DS = data segment
check_machine:
        mov ax, ID_SIGNATURE_SEG
        mov es, ax
        cmp word [es:ID_SIGNATURE_OFS], ID_SIGNATURE
        jne .refused
        mov ax, ID_BYTE_SEG
        mov es, ax
        mov al, [es:ID_BYTE_OFS]
        mov [machine_id], al
        mov bx, known_ids
.next:  cmp bx, known_ids_end
        je .refused
        cmp al, [bx]
        je .known
        inc bx
        jmp .next
.known: clc
        ret
.refused:
        stc
        ret

; set_model_code: machine class from the ID byte, tested in a fixed order.
; INP:  [machine_id]
; OUT:  [model_code] = 0 to 6 (7 for an ID that check_machine refuses)
; CHG:  AX
; STT:  DS = data segment
set_model_code:
        mov al, [machine_id]
        mov ah, 0
        test al, al
        jz .set
        mov ah, 1
        test al, 03h
        jnz .set
        mov ah, 3
        cmp al, 08h
        je .set
        mov ah, 4
        cmp al, 14h
        je .set
        mov ah, 5
        cmp al, 34h
        je .set
        mov ah, 6
        cmp al, 74h
        je .set
        mov ah, 2
        test al, 04h
        jnz .set
        mov ah, 7
.set:   mov [model_code], ah
        ret

; install_timer_hook: save the INT 1Ch vector and point it at timer_hook.
; INP:  interrupt table entry 1Ch
; OUT:  [saved_timer] = previous vector; interrupts enabled
; CHG:  AX, ES
; STT:  DS = data segment
install_timer_hook:
        xor ax, ax
        mov es, ax
        cli
        mov ax, [es:VEC_TIMER_HOOK * 4]
        mov [saved_timer], ax
        mov ax, [es:VEC_TIMER_HOOK * 4 + 2]
        mov [saved_timer + 2], ax
        mov word [es:VEC_TIMER_HOOK * 4], timer_hook
        mov [es:VEC_TIMER_HOOK * 4 + 2], cs
        sti
        ret

; remove_timer_hook: put the saved INT 1Ch vector back.
; INP:  [saved_timer]
; OUT:  interrupt table entry 1Ch restored; interrupts enabled
; CHG:  AX, ES
; STT:  DS = data segment
remove_timer_hook:
        xor ax, ax
        mov es, ax
        cli
        mov ax, [saved_timer]
        mov [es:VEC_TIMER_HOOK * 4], ax
        mov ax, [saved_timer + 2]
        mov [es:VEC_TIMER_HOOK * 4 + 2], ax
        sti
        ret

; timer_hook: INT 1Ch handler, once per BIOS timer tick.
; INP:  none (interrupt context, any DS)
; OUT:  [tick_count] + 1, then the previous handler has run
; CHG:  none
timer_hook:
        push ds
        push ax
reloc_data_hook:
        mov ax, DATA_PARA               ; relocated by DOS
        mov ds, ax
        inc word [tick_count]
        pushf                           ; call it as an interrupt would
        call far [saved_timer]
        pop ax
        pop ds
        iret

; break_handler: INT 23h handler that ignores the break keys.
; INP:  none;  OUT:  none;  CHG:  none
break_handler:
        iret

; print_report: every report entry, in report order.
; INP:  [report_entries]
; OUT:  the entries printed
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
print_report:
        mov si, report_entries
.next:  mov bx, [si]
        test bx, bx
        jz .done
        push si
        call bx
        pop si
        inc si
        inc si
        jmp .next
.done:  ret

; report_heading: the first report entry.
; INP:  none;  OUT:  heading printed;  CHG:  DX
; STT:  DS = data segment
report_heading:
        mov dx, text_heading
        call print_text
        jmp end_entry

; ---- Text output primitives ------------------------------------------------
; All preserve every register except the flags, and expect DS = data segment.

; page_check: prompt and start a fresh screen once a page is full.
; INP:  [line_count]
; OUT:  if it was PAGE_LINES or more: prompt shown, Return read, screen cleared
; CHG:  none
page_check:
        cmp byte [line_count], PAGE_LINES
        jb .done
        push ax
        push dx
        mov dx, text_press_return
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        call wait_for_return
        call clear_screen
        pop dx
        pop ax
.done:  ret

; wait_for_return: discard waiting keys, then read until a carriage return.
; INP:  the BIOS keyboard buffer
; OUT:  none
; CHG:  none
wait_for_return:
        push ax
.discard:
        mov ah, KEY_STATUS
        int INT_KEYBOARD
        jz .read
        mov ah, KEY_READ
        int INT_KEYBOARD
        jmp .discard
.read:  mov ah, DOS_GET_CHAR_NO_ECHO
        int INT_DOS
        cmp al, CR
        jne .read
        pop ax
        ret

; clear_screen: set 80 x 25 text mode, which clears the screen.
; INP:  none
; OUT:  [line_count] = 0, [display_page] = the active page
; CHG:  none
clear_screen:
        push ax
        push bx
        mov ax, (VIDEO_SET_MODE << 8) | TEXT_MODE_80X25
        int INT_VIDEO
        mov byte [line_count], 0
        mov ah, VIDEO_GET_MODE
        int INT_VIDEO
        mov [display_page], bh
        pop bx
        pop ax
        ret

; print_text: one "$"-terminated text.
; INP:  DX = offset of the text in the data segment
; OUT:  page_check, then the text
; CHG:  none
print_text:
        call page_check
        push ax
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        pop ax
        ret

; print_spaces: spaces, each after its own page_check.
; INP:  CX = count, at least 1
; OUT:  the spaces
; CHG:  none
print_spaces:
        push ax
        push cx
        push dx
        mov dl, ' '
.next:  call page_check
        mov ah, DOS_PUT_CHAR
        int INT_DOS
        loop .next
        pop dx
        pop cx
        pop ax
        ret

; print_bytes: bytes output as they are (texts in ROM or in buffers).
; INP:  ES:SI = first byte, CX = count, at least 1
; OUT:  page_check once, then the bytes
; CHG:  none
print_bytes:
        call page_check
        push ax
        push cx
        push dx
        push si
.next:  mov dl, [es:si]
        inc si
        mov ah, DOS_PUT_CHAR
        int INT_DOS
        loop .next
        pop si
        pop dx
        pop cx
        pop ax
        ret

; print_number: an unsigned number in a field of fixed width.
; INP:  AX = value, BL = base (10 or 16), BH bits 0-6 = width (1 to 127),
;       BH bit 7 = left flag (leading zeros of a decimal number print nothing)
; OUT:  page_check once, then the digits: decimal right-aligned with spaces
;       (or just the significant digits when left), hexadecimal with leading
;       zeros; the value 0 prints as "0"
; CHG:  none
; STT:  base to the power width - 1 fits in 16 bits, value below base to the
;       power width (a larger value prints its first quotient modulo 16)
print_number:
        call page_check
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        mov si, ax                      ; SI = what is left of the value
        mov ch, bh
        and ch, 80h                     ; CH bit 7 = left, bit 0 = digit seen
        mov cl, bh
        and cl, 7Fh                     ; CL = width
        mov bh, 0
        mov di, bx                      ; DI = base
        mov ax, 1
.power: dec cl
        jz .have_divisor
        mul di                          ; 16-bit arithmetic: DX is dropped
        jmp .power
.have_divisor:
        mov bp, ax                      ; BP = divisor for this position
.digit: mov ax, si
        xor dx, dx
        div bp
        mov si, dx
        test ax, ax
        jnz .significant
        cmp bp, 1
        je .zero                        ; last position
        test ch, 01h
        jnz .zero                       ; after a significant digit
        cmp di, 16
        je .zero                        ; hexadecimal keeps leading zeros
        test ch, 80h
        jnz .next                       ; left: a leading zero prints nothing
        mov dl, ' '
        jmp .put
.zero:  mov dl, '0'
        jmp .put
.significant:
        or ch, 01h
        mov bx, ax
        and bx, 0Fh
        mov dl, [digit_table + bx]
.put:   mov ah, DOS_PUT_CHAR
        int INT_DOS
.next:  cmp bp, 1
        je .done
        mov ax, bp
        xor dx, dx
        div di
        mov bp, ax
        jmp .digit
.done:  pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; end_line: CR LF, output directly; one line counted.
; INP:  none;  OUT:  [line_count] + 1;  CHG:  none
end_line:
        push ax
        push dx
        mov dx, text_cr_lf
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        inc byte [line_count]
        pop dx
        pop ax
        ret

; end_entry: CR LF LF, output directly; two lines counted.
; INP:  none;  OUT:  [line_count] + 2;  CHG:  none
end_entry:
        push ax
        push dx
        mov dx, text_cr_lf_lf
        mov ah, DOS_PUT_TEXT
        int INT_DOS
        add byte [line_count], 2
        pop dx
        pop ax
        ret

; to_column_48: move the cursor to the second value column of its row.
; INP:  [display_page]
; OUT:  cursor at column 48 of the same row (no page_check)
; CHG:  none
to_column_48:
        push ax
        push bx
        push cx
        push dx
        mov ah, VIDEO_GET_CURSOR
        mov bh, [display_page]
        int INT_VIDEO
        mov dl, VALUE_COLUMN_2
        mov ah, VIDEO_SET_CURSOR
        int INT_VIDEO
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; ---------------------------------------------------------------------------
section data    follows=code align=16 vstart=0
; ---------------------------------------------------------------------------

data_begin:

; Program-wide state.
machine_id      db 0            ; ID byte from the system ROM
model_code      db 0            ; machine class 0 to 6
line_count      db 0            ; lines since the screen was last cleared
display_page    db 0            ; active display page, read by clear_screen
saved_video_mode db 0
tick_count      dw 0            ; + 1 on every timer tick, wraps
saved_timer     dd 0            ; INT 1Ch vector found at start-up
psp_segment     dw 0
work_segment    dw 0            ; the ROM slot service work area

; ID bytes of the supported machines.
known_ids       db 00h, 03h, 04h, 08h, 14h, 34h, 74h
known_ids_end:

; Report entries, in the order they are printed; 0 ends the list.
report_entries:
        dw report_heading
        dw report_bios_date
        dw report_processor
        dw report_coprocessor
        dw report_conventional
        dw probe_ems
        dw report_extended
        dw report_hard_disk
        dw report_internal_floppy
        dw report_portable_floppy
        dw report_pouch_tape
        dw report_keyboard
        dw report_video_cartridge
        dw report_bus_devices
        dw report_modem
        dw report_serial_port
        dw report_colour_map
        dw report_app_roms
        dw 0

digit_table     db "0123456789ABCDEF"

text_not_supported db "This program is not supported on this computer", CR, LF, "$"
text_please_wait db "Checking configuration. Please wait.$"
text_press_return db "Press return to continue.$"
text_scanning_complete db "Scanning complete - Press return to exit.$"
text_heading    db "Your present configuration is:$"
text_cr_lf      db CR, LF, "$"
text_cr_lf_lf   db CR, LF, LF, "$"

; ---------------------------------------------------------------------------
; Probes: each file adds to the code and data sections.
; ---------------------------------------------------------------------------

%include "system.asm"
%include "memory.asm"
%include "drives.asm"
%include "modem.asm"
%include "busrom.asm"

section code
code_end:
CODE_PARAS      equ (code_end - code_begin + 15) / 16

section data
        align 16, db 0                  ; the file ends on a paragraph
data_end:
DATA_PARA       equ CODE_PARAS
DATA_PARAS      equ (data_end - data_begin + 15) / 16

; ---------------------------------------------------------------------------
section work    nobits vstart=0
; ---------------------------------------------------------------------------

slot_work_area:
        resb WORK_AREA_SIZE
WORK_PARA       equ DATA_PARA + DATA_PARAS

; ---------------------------------------------------------------------------
section buffers nobits vstart=0
; ---------------------------------------------------------------------------

buffers_begin:
ems_mappable    resb EMS_ARRAY_BYTES    ; the EMS driver's mappable pages
ems_save_table  resw EMS_PAGES          ; the board test's saved words
buffers_end:
BUFFER_PARA     equ WORK_PARA + WORK_AREA_SIZE / 16
BUFFER_PARAS    equ (buffers_end - buffers_begin + 15) / 16
BUFFERS_OFS     equ (BUFFER_PARA - DATA_PARA) * 16      ; from DS

; ---------------------------------------------------------------------------
section stack   nobits vstart=0
; ---------------------------------------------------------------------------

        resb STACK_SIZE
STACK_PARA      equ BUFFER_PARA + BUFFER_PARAS
EXTRA_PARAS     equ WORK_AREA_SIZE / 16 + BUFFER_PARAS + STACK_SIZE / 16

IMAGE_SIZE      equ (HEADER_PARAS + WORK_PARA) * 16
