; SPDX-License-Identifier: MIT
; drives.asm: the hard disk, floppy drive, pouch tape and serial port entries.
; Included by cfgscan.asm; adds to its code and data sections.
;
; Which source tells about the drives depends on model_code: the maker's
; BIOS services, the disk BIOS, the BIOS data area, or configuration bits
; at I/O ports 379h, 37Ah, 461h/462h, 831h/832h, 6F8h and 322h.

INT_DISK        equ 13h
DISK_PARAMETERS equ 08h
MAKER_DRIVE_CONFIG equ 48h      ; AH; DL = drive_config_code
MAKER_PORTABLE  equ 0E443h      ; DL = drive letter index of the portable floppy
MAKER_TAPE      equ 0E444h
MAKER_DISK_TYPE equ 0E44Ah      ; CX = hard disk type
PORTABLE_NONE   equ 02h         ; AH from E443h
SERVICE_ABSENT  equ 86h

PORT_CONFIG_A   equ 379h
PORT_CONFIG_B   equ 37Ah
PORT_DRIVE_CONFIG equ 6F8h      ; high nibble
PORT_DISK_KIND  equ 322h
HD_CONTROL_2    equ 832h        ; model_code 2; status one below
HD_CONTROL_4    equ 462h        ; model_code 4
HD_STATUS_BITS  equ 38h
HD_PRESENT      equ 08h
HD_DRIVE_2      equ 87h
HD_DRIVE        equ 80h
UNITS_PER_STEP  equ 20480       ; sectors in 10 MB steps

EQUIPMENT       equ 10h         ; in the BIOS data area, segment 40h
BIOS_DATA_SEG   equ 40h
LAST_LETTER     equ 2           ; "Drive C"

section code

; hd_port_test: is a hard disk behind a control/status port pair?
; INP:  DX = control port (the status port is one below)
; OUT:  ZF set = a hard disk
; CHG:  AL, DX
hd_port_test:
        out dx, al                      ; any value
        dec dx
        in al, dx
        and al, HD_STATUS_BITS
        cmp al, HD_PRESENT
        ret

; hd_test_of_model: the port test for model_code 2 and 4.
; INP:  [model_code] (2 or 4)
; OUT:  ZF set = a hard disk
; CHG:  AL, DX
hd_test_of_model:
        mov dx, HD_CONTROL_2
        cmp byte [model_code], 2
        je hd_port_test
        mov dx, HD_CONTROL_4
        jmp hd_port_test

; drive_config_code: the drive configuration of model_code 5 and 6.
; INP:  INT 15h AH = 48h, port 6F8h
; OUT:  AL = drive_config_code
; CHG:  AX, DX
drive_config_code:
        mov ah, MAKER_DRIVE_CONFIG
        int INT_MAKER
        mov al, dl
        jnc .done
        call drive_config_nibble
        cmp al, 9
        jne .not_9
        mov al, 3
.not_9: cmp al, 7
        jne .done
        mov al, 5
.done:  ret

; drive_config_nibble: the high nibble of port 6F8h.
; INP:  port 6F8h;  OUT:  AL = bits 4 to 7 as 0 to 15;  CHG:  AX, DX
drive_config_nibble:
        mov dx, PORT_DRIVE_CONFIG
        in al, dx
        mov ah, 0
        shr ax, 1
        shr ax, 1
        shr ax, 1
        shr ax, 1
        ret

; report_hard_disk: the internal hard disk's size in 10 MB steps, and on
; model_code 5 and 6 the maker's type number.
; INP:  [model_code], ports, INT 13h, INT 15h
; OUT:  entry printed, or nothing
; CHG:  AX, BX, CX, DX
; STT:  DS = data segment
report_hard_disk:
        mov al, [model_code]
        cmp al, 2
        je .port_test
        cmp al, 4
        je .port_test
        cmp al, 5
        jb .done
        call drive_config_code
        cmp al, 2
        jbe .done
        mov dl, HD_DRIVE
        jmp .present
.port_test:
        call hd_test_of_model
        jne .done
        mov dl, HD_DRIVE
        cmp byte [model_code], 2
        jne .present
        mov dl, HD_DRIVE_2
.present:
        mov ah, DISK_PARAMETERS
        int INT_DISK                    ; the carry is not examined
        push dx
        mov dx, text_hard_disk
        call print_text
        pop dx
        mov al, cl                      ; sectors per track: one more than
        and ax, 3Fh                     ; the highest sector number
        inc ax
        mov bl, dh
        inc bl                          ; heads, 8-bit
        mul bl
        mov bx, ax                      ; BX = sectors per cylinder
        mov al, cl                      ; cylinders
        mov ah, 0
        shl ax, 1
        shl ax, 1
        mov al, ch
        inc ax
        mul bx                          ; DX:AX = sectors
        mov bx, UNITS_PER_STEP
        div bx
        mov ah, 0                       ; modulo 256
        mov bl, 10
        mul bl
        mov bx, (83h << 8) | 10
        call print_number
        mov dx, text_mbytes
        call print_text
        cmp byte [model_code], 5
        jb .end
        call hard_disk_type
        call to_column_48
        mov dx, text_zarn_type
        call print_text
        mov bx, (1 << 8) | 10
        call print_number
.end:   jmp end_entry
.done:  ret

; hard_disk_type: the maker's hard disk type (model_code 5 and 6).
; INP:  INT 15h E44Ah, ports 6F8h and 322h
; OUT:  AX = type;  CHG:  AX, CX, DX
hard_disk_type:
        mov ax, MAKER_DISK_TYPE
        int INT_MAKER
        jc .ports
        mov ax, cx
        ret
.ports: call drive_config_nibble
        cmp al, 3
        je .kind
        mov cl, 4
        cmp al, 5
        je .have
        mov cl, 7
        cmp al, 7
        je .have
        mov cl, 0
.have:  mov al, cl
        mov ah, 0
        ret
.kind:  mov dx, PORT_DISK_KIND
        in al, dx
        mov cl, 3
        cmp al, 0FEh
        je .have
        mov cl, 2
        cmp al, 0F6h
        je .have
        mov cl, 1
        cmp al, 0FFh
        je .have
        mov cl, 0
        jmp .have

; print_drive_letter: "Drive A", "Drive B" or "Drive C".
; INP:  AL = drive letter index; above 2 does not name a drive of the
;       machine, and prints "Improper Switch Setting"
; OUT:  the text printed;  CHG:  AX, DX
; STT:  DS = data segment
print_drive_letter:
        cmp al, LAST_LETTER
        ja print_improper
        add al, 'A'
        mov [text_drive_letter], al
        mov dx, text_drive
        jmp print_text

; print_improper: "Improper Switch Setting".
; INP:  none;  OUT:  the text printed;  CHG:  DX
print_improper:
        mov dx, text_improper
        jmp print_text

; portable_is_drive_a: does the maker's service put the portable floppy at A?
; INP:  INT 15h E443h
; OUT:  AL = 1 if it answers with the carry clear and DL = 0, otherwise 0
; CHG:  AX, DX
portable_is_drive_a:
        mov ax, MAKER_PORTABLE
        int INT_MAKER
        mov al, 0
        jc .done
        test dl, dl
        jnz .done
        inc ax
.done:  ret

; report_internal_floppy: the internal floppy drive or drives.
; INP:  [model_code], ports, INT 15h
; OUT:  entry printed, or nothing
; CHG:  AX, BX, CX, DX
; STT:  DS = data segment
report_internal_floppy:
        mov al, [model_code]
        cmp al, 2
        je .model_2
        cmp al, 5
        jae .large
        cmp al, 4
        jne .port_379
        call hd_test_of_model
        je .done
.port_379:
        mov dx, text_internal_floppy
        call print_text
        mov dx, PORT_CONFIG_A
        in al, dx
        cmp byte [model_code], 0
        je .letter_bit
        xor al, 01h
.letter_bit:
        and al, 01h
        jmp .letter

.model_2:
        call hd_test_of_model
        je .done
        mov dx, PORT_CONFIG_A
        in al, dx
        mov bl, al
        inc dx
        in al, dx
        mov bh, al
        mov dx, text_internal_floppy
        call print_text
        mov al, bl
        and al, 01h
        and bh, 60h
        cmp bh, 60h
        jne .letter
        inc ax
.letter:
        call print_drive_letter
        jmp end_entry

.large: call drive_config_code
        cmp al, 4
        jae .done
        mov bl, al                      ; BL = drive_config_code
        mov dx, text_internal_floppy
        cmp bl, 2
        jne .label
        mov dx, text_upper_floppy
.label: call print_text
        call portable_is_drive_a
        mov bh, al                      ; BH = index of the first drive
        call print_drive_letter
        cmp bl, 2
        jne .end
        call end_line
        mov dx, text_lower_floppy
        call print_text
        mov al, bh
        inc ax
        call print_drive_letter
.end:   jmp end_entry
.done:  ret

; report_portable_floppy: the portable floppy drive, from the maker's
; service or the configuration ports.
; INP:  [model_code], INT 15h E443h, the equipment byte, ports
; OUT:  entry printed, or nothing
; CHG:  AX, BX, CX, DX, ES
; STT:  DS = data segment
report_portable_floppy:
        mov ax, MAKER_PORTABLE
        int INT_MAKER
        cmp ah, PORTABLE_NONE
        je .done
        cmp ah, SERVICE_ABSENT
        je .ports
        mov bl, dl                      ; BL = drive letter index
        mov dx, text_portable_floppy
        call print_text
        test bl, bl
        jz .service_letter
        mov ax, BIOS_DATA_SEG
        mov es, ax
        test byte [es:EQUIPMENT], 0C0h
        jnz .service_letter
        call print_improper             ; the equipment list has one drive
        jmp end_entry
.service_letter:
        mov al, bl
        jmp .letter

.ports: mov bl, [model_code]
        test bl, bl
        jz .done
        mov dx, PORT_CONFIG_B
        in al, dx
        cmp bl, 3
        jne .bit_5
        xor al, 20h
.bit_5: test al, 20h
        jz .done
        mov dx, text_portable_floppy
        call print_text
        mov dx, PORT_CONFIG_A
        in al, dx
        and al, 01h                     ; AL = bit 0 of port 379h
        cmp bl, 2
        jne .other_models
        mov bh, al
        inc dx
        in al, dx
        test al, 40h
        mov al, bh
        jnz .letter
        inc ax                          ; the next index
        mov bh, al
        call hd_test_of_model
        mov al, bh
        jne .letter
        jmp .improper
.other_models:
        cmp bl, 4
        jne .letter
        test al, al
        jz .letter
        call hd_test_of_model
        mov al, 1
        jne .letter
.improper:
        call print_improper
        jmp end_entry
.letter:
        call print_drive_letter
        jmp end_entry
.done:  ret

; report_pouch_tape: a pouch tape, when the BIOS reports one.
; INP:  INT 15h E444h;  OUT:  entry printed, or nothing;  CHG:  AX, DX
; STT:  DS = data segment
report_pouch_tape:
        mov ax, MAKER_TAPE
        int INT_MAKER
        jc .done
        mov dx, text_pouch_tape
        call print_text
        mov dx, text_present
        call print_text
        jmp end_entry
.done:  ret

; report_serial_port: the serial port of the model; no port is tested.
; INP:  [model_code];  OUT:  entry printed;  CHG:  DX
; STT:  DS = data segment
report_serial_port:
        mov dx, text_serial_port
        call print_text
        mov dx, text_com1
        cmp byte [model_code], 5
        jb .print
        mov dx, text_com2
.print: call print_text
        jmp end_entry

section data

text_hard_disk  db "Internal Hard Disk ............. $"
text_mbytes     db " MBytes$"
text_zarn_type  db "Zarn type $"
text_internal_floppy db "Internal Floppy ................ $"
text_upper_floppy db "Upper Internal Floppy .......... $"
text_lower_floppy db "Lower Internal Floppy .......... $"
text_portable_floppy db "Portable Floppy ................ $"
text_drive      db "Drive "
text_drive_letter db "A$"
text_improper   db "Improper Switch Setting$"
text_pouch_tape db "Pouch Tape ..................... $"
text_present    db "Present$"
text_serial_port db "Serial Port .................... $"
text_com1       db "COM1$"
text_com2       db "COM2$"
