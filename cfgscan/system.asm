; SPDX-License-Identifier: MIT
; system.asm: the ROM BIOS date, processor, coprocessor, keyboard firmware,
; video cartridge and colour map entries.
; Included by cfgscan.asm; adds to its code and data sections.
;
; The keyboard firmware is read once at start-up, before the report screen:
; model_code 0 asks the keyboard microcontroller behind the 8255 for its ROM
; version, model_code 5 and 6 ask the 8042 controller for its firmware date.

BIOS_DATE_SEG   equ 0F000h
BIOS_DATE_OFS   equ 0FFF5h
BIOS_DATE_LEN   equ 8

FPU_PRESENT_HIGH equ 03h        ; high byte of the control word after FNINIT

; The maker's services (INT 15h).
MAKER_COLOUR_MAP equ 0E421h     ; DL = FFh in; DL = method, from 0

; Keyboard hardware.
PORT_KBD_DATA   equ 60h         ; 8255 port A / 8042 data
PORT_KBD_CTRL   equ 61h         ; 8255 port B
PORT_8255_MODE  equ 63h
PORT_8042_STATUS equ 64h        ; read: status; write: command
PORT_PIC_MASK   equ 21h
PORT_KBD_ENABLE_1 equ 423h      ; 01h while the microcontroller is spoken to
PORT_KBD_ENABLE_2 equ 407h
PORT_HANDSHAKE  equ 379h        ; bit 2: the microcontroller's handshake
HANDSHAKE_BIT   equ 04h
MODE_A_OUTPUT   equ 89h         ; 8255: port A output
MODE_A_INPUT    equ 99h         ; 8255: port A input
STROBE_COMMAND  equ 0CCh        ; port B value that hands the byte over
KBD_CMD_VERSION equ 09h         ; microcontroller: report the ROM version
KBC_CMD_DATE    equ 08h         ; 8042: send the firmware date
KBC_INPUT_FULL  equ 02h
KBC_OUTPUT_FULL equ 01h
IRQ1_MASK       equ 02h
POLL_LIMIT      equ 0           ; 65,536 polls (CX counts down from 0)
SETTLE_LOOPS    equ 256

; Video cartridge ROM.
CARTRIDGE_SEG   equ 0C000h
CARTRIDGE_MARK  equ 01FEh       ; bytes FEh 01h, at an even offset
CARTRIDGE_NAME_LEN equ 25
CARTRIDGE_DATE_LEN equ 8

section code

; report_bios_date: the 8 date bytes at the top of the system ROM.
; INP:  F000h:FFF5h;  OUT:  entry printed;  CHG:  CX, DX, SI, ES
; STT:  DS = data segment
report_bios_date:
        mov dx, text_bios_date
        call print_text
        mov si, BIOS_DATE_SEG
        mov es, si
        mov si, BIOS_DATE_OFS
        mov cx, BIOS_DATE_LEN
        call print_bytes
        jmp end_entry

; report_processor: the processor of the model; it is not tested.
; INP:  [model_code];  OUT:  entry printed;  CHG:  DX
; STT:  DS = data segment
report_processor:
        mov dx, text_processor
        call print_text
        mov dx, text_cpu_8086
        cmp byte [model_code], 5
        jb .print
        mov dx, text_cpu_80286
        je .print
        mov dx, text_cpu_80386
.print: call print_text
        jmp end_entry

; report_coprocessor: whether a coprocessor answers; not on model_code 3.
; INP:  [model_code];  OUT:  entry printed;  CHG:  DX
; STT:  DS = data segment
report_coprocessor:
        mov dx, text_fpu_8087
        cmp byte [model_code], 3
        je .done
        jb .label
        cmp byte [model_code], 5
        jb .label
        mov dx, text_fpu_80287
        je .label
        mov dx, text_fpu_80387
.label: call print_text
        mov dx, text_fpu_dots
        call print_text
        mov word [fpu_control], 0
        fninit                          ; no waits: there may be no coprocessor
        fnstcw [fpu_control]
        mov dx, text_installed
        cmp byte [fpu_control + 1], FPU_PRESENT_HIGH
        je .print
        mov dx, text_not_installed
.print: call print_text
        jmp end_entry
.done:  ret

; read_keyboard_firmware: the keyboard ROM version (model_code 0) or the
; firmware date (5 and 6), for the keyboard entry.
; INP:  [model_code]
; OUT:  [kbd_version] or [kbd_firmware_date] (0 when none was read)
; CHG:  AX, BX, CX, DX
; STT:  DS = data segment; interrupts enabled
read_keyboard_firmware:
        mov word [kbd_firmware_date], 0
        mov al, [model_code]
        test al, al
        jz .version
        cmp al, 5
        jae read_kbc_date
        ret
.version:
        cli
        mov bl, KBD_CMD_VERSION
        call send_keyboard_command
        mov al, 0
        jc .have_reply                  ; no handshake: version 0
        mov cx, POLL_LIMIT
.poll:  in al, PORT_KBD_DATA
        test al, al
        loopz .poll
.have_reply:
        cmp al, 10
        jb .digit
        mov al, 0
.digit: add al, '0'
        mov [kbd_version], al
        sti
        mov cx, SETTLE_LOOPS
.settle:
        loop .settle
.discard:
        mov ah, KEY_STATUS
        int INT_KEYBOARD
        jz .done
        mov ah, KEY_READ
        int INT_KEYBOARD
        jmp .discard
.done:  ret

; send_keyboard_command: one command byte to the keyboard microcontroller
; through the 8255, with its handshake on port 379h bit 2 (model_code 0).
; INP:  BL = command byte
; OUT:  CF set when the handshake did not come within 65,536 reads of each
;       edge; the ports are put back either way
; CHG:  AX, BH, CX, DX
send_keyboard_command:
        mov al, 01h
        mov dx, PORT_KBD_ENABLE_1
        out dx, al
        mov dx, PORT_KBD_ENABLE_2
        out dx, al
        in al, PORT_KBD_CTRL
        mov bh, al                      ; port B, put back at the end
        mov al, MODE_A_OUTPUT
        out PORT_8255_MODE, al
        mov al, bl
        out PORT_KBD_DATA, al
        mov al, STROBE_COMMAND
        out PORT_KBD_CTRL, al
        mov dx, PORT_HANDSHAKE
        mov cx, POLL_LIMIT
.rise:  in al, dx
        test al, HANDSHAKE_BIT
        loopz .rise
        jz .timeout
        mov cx, POLL_LIMIT
.fall:  in al, dx
        test al, HANDSHAKE_BIT
        loopnz .fall
        jnz .timeout
        clc
        jmp .restore
.timeout:
        stc
.restore:
        pushf
        mov al, MODE_A_INPUT
        out PORT_8255_MODE, al
        mov al, bh
        out PORT_KBD_CTRL, al
        mov al, 00h
        mov dx, PORT_KBD_ENABLE_1
        out dx, al
        mov dx, PORT_KBD_ENABLE_2
        out dx, al
        popf
        ret

; read_kbc_date: the firmware date from the 8042, with IRQ 1 masked from the
; command until both bytes are read or a wait has timed out.
; INP:  none;  OUT:  [kbd_firmware_date];  CHG:  AX, CX
; STT:  DS = data segment; interrupts enabled
read_kbc_date:
        call kbc_wait_input
        jnz .done                       ; the controller stays busy: no date
        cli
        call kbc_wait_input
        in al, PORT_PIC_MASK
        or al, IRQ1_MASK
        out PORT_PIC_MASK, al
        mov al, KBC_CMD_DATE
        out PORT_8042_STATUS, al
        sti
        call kbc_wait_input
        jnz .unmask
        call kbc_wait_output
        jz .unmask
        in al, PORT_KBD_DATA
        mov ah, al
        call kbc_wait_output
        jz .unmask
        in al, PORT_KBD_DATA
        xchg al, ah
        mov [kbd_firmware_date], ax
.unmask:
        in al, PORT_PIC_MASK
        and al, ~IRQ1_MASK & 0FFh
        out PORT_PIC_MASK, al
.done:  ret

; kbc_wait_input: wait, at most 65,536 status reads, for an empty input buffer.
; INP:  none;  OUT:  ZF set = empty, clear = timed out;  CHG:  AL, CX
kbc_wait_input:
        mov cx, POLL_LIMIT
.poll:  in al, PORT_8042_STATUS
        test al, KBC_INPUT_FULL
        loopnz .poll
        ret

; kbc_wait_output: wait, at most 65,536 status reads, for a byte to read.
; INP:  none;  OUT:  ZF clear = a byte waits, set = timed out;  CHG:  AL, CX
kbc_wait_output:
        mov cx, POLL_LIMIT
.poll:  in al, PORT_8042_STATUS
        test al, KBC_OUTPUT_FULL
        loopz .poll
        ret

; report_keyboard: the keyboard ROM version or the firmware date.
; INP:  [model_code], [kbd_version], [kbd_firmware_date]
; OUT:  entry printed, or nothing;  CHG:  AX, BX, CX, DX
; STT:  DS = data segment
report_keyboard:
        mov al, [model_code]
        test al, al
        jnz .date
        mov dx, text_keyboard_rom
        call print_text
        jmp end_entry
.date:  cmp al, 5
        jb .done
        mov cx, [kbd_firmware_date]
        jcxz .done
        mov dx, text_keyboard_date
        call print_text
        mov ax, cx                      ; month
        shr ax, 1
        shr ax, 1
        shr ax, 1
        shr ax, 1
        shr ax, 1
        and ax, 0Fh
        mov bx, (82h << 8) | 10
        call print_number
        call put_slash
        mov ax, cx                      ; day
        and ax, 1Fh
        call print_number
        call put_slash
        mov al, ch                      ; year: bits 9 to 15, from 1980
        shr al, 1
        mov ah, 0
        add ax, 80
        mov bl, 100
        div bl
        mov al, ah
        mov ah, 0
        mov bx, (84h << 8) | 10
        call print_number
        jmp end_entry
.done:  ret

; put_slash: a "/" output directly (no page_check).
; INP:  none;  OUT:  "/" output;  CHG:  none
put_slash:
        push ax
        push dx
        mov dl, '/'
        mov ah, DOS_PUT_CHAR
        int INT_DOS
        pop dx
        pop ax
        ret

; report_video_cartridge: the date of a video cartridge ROM with the maker's
; text after a 01FEh marker at an even offset of segment C000h.
; INP:  segment C000h;  OUT:  entry printed, or nothing
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
report_video_cartridge:
        mov ax, CARTRIDGE_SEG
        mov es, ax
        cmp word [es:0], OPTION_ROM_MARK
        jne .done
        xor bx, bx                      ; BX = offset of the word tested
        cld
.scan:  cmp word [es:bx], CARTRIDGE_MARK
        jne .next
        lea di, [bx + 2]
        mov si, text_cartridge_maker
        mov cx, CARTRIDGE_NAME_LEN
        repe cmpsb
        je .found
.next:  add bx, 2
        jnz .scan                       ; to the end of the segment
.done:  ret
.found: mov dx, text_cartridge
        call print_text
        mov si, di                      ; the date follows the text
        mov cx, CARTRIDGE_DATE_LEN
        call print_bytes
        jmp end_entry

; report_colour_map: the colour map method, when the service answers.
; INP:  none;  OUT:  entry printed, or nothing;  CHG:  AX, BX, DX
; STT:  DS = data segment
report_colour_map:
        mov ax, MAKER_COLOUR_MAP
        mov dl, 0FFh
        int INT_MAKER
        jc .done
        mov al, dl
        mov ah, 0
        inc ax
        mov dx, text_colour_map
        call print_text
        mov bx, (1 << 8) | 10
        call print_number
        jmp end_entry
.done:  ret

section data

fpu_control     dw 0
kbd_firmware_date dw 0          ; packed date from the 8042; 0 = none

text_bios_date  db "ROM BIOS Date .................. $"
text_processor  db "Processor ...................... $"
text_cpu_8086   db "8086$"
text_cpu_80286  db "80286$"
text_cpu_80386  db "80386$"
text_fpu_8087   db "8087 .$"
text_fpu_80287  db "80287 $"
text_fpu_80387  db "80387 $"
text_fpu_dots   db ".......................... $"
text_installed  db "Installed$"
text_not_installed db "Not Installed$"
text_keyboard_rom db "Keyboard ROM ................... Version "
kbd_version     db "0$"         ; the version digit
text_keyboard_date db "Keyboard Firmware Date ......... $"
text_cartridge  db "Zarn VGA cartridge BIOS Date ... $"
text_cartridge_maker db "Zarn Systems Corporation "
text_colour_map db "Color Map ...................... Method $"
