; SPDX-License-Identifier: MIT
; busrom.asm: external bus devices and the application ROM sockets.
; Included by cfgscan.asm; adds to its code and data sections.
;
; Bus devices announce themselves with option ROMs on 2 KB boundaries in the
; upper memory area. Application ROMs sit in eight sockets that the socket
; hardware shows in a 128 KB window at 8000h to 9FFFh, one socket for each
; 32 KB quarter. The ROM slot service reaches them: on model_code 5 and 6 the
; BIOS provides it (INT 15h, AH = E4h); elsewhere slot_service below drives
; the socket hardware itself, with the same registers.

BUS_FIRST_SEG   equ 0C800h
BUS_LAST_SEG    equ 0F400h
BUS_SEG_STEP    equ 80h         ; 2 KB
OPTION_ROM_MARK equ 0AA55h      ; bytes 55h AAh
BUS_MAKER_OFS   equ 16h
BUS_MAKER_MARK  equ 2D3Ch       ; bytes 3Ch 2Dh
BUS_NAME_LEN_OFS equ 24h        ; length byte, counting itself
BUS_NAME_OFS    equ 25h

; Socket hardware.
PORT_SET_FLAG   equ 403h        ; 01h / 00h from socket_record flag bit 7
PORT_WINDOW     equ 405h        ; 01h = window on, 00h = off
PORT_QUARTER_0  equ 440h        ; + i: socket shown in quarter i
WINDOW_SEG      equ 8000h
QUARTER_PARAS   equ 800h        ; 32 KB
WINDOW_PARAS    equ 2000h       ; 128 KB
HEADER_SEG      equ WINDOW_SEG + WINDOW_PARAS - 10h     ; 9FF0h
QUARTER_2_SEG   equ WINDOW_SEG + 2 * QUARTER_PARAS       ; 9000h
SOCKETS         equ 8
SLOTS           equ 8
HIGHEST_SS      equ 7FE0h       ; with a 512-byte stack: below 80000h

; Application ROM header, the last 256 bytes of the ROM's top chip.
ROM_MARK        equ 0BB66h      ; bytes 66h BBh
RH_TYPE         equ 02h
RH_BOOTABLE     equ 03h
RH_SIZE_KB      equ 07h
RH_WORD_13      equ 13h
RH_SHORT_NAME   equ 4Dh
RH_CHIPS        equ 85h
RH_CHIP_SUMS    equ 86h         ; words for quarters 0, 1, 2
RH_LONG_NAME    equ 8Eh
RH_SET_PARTS    equ 0FCh
RH_SET_PART     equ 0FDh
SHORT_NAME_LEN  equ 9
LONG_NAME_LEN   equ 18
TYPE_LUMIVANT   equ 47h
TYPE_MSDOS      equ 01h

; ROM slot service.
SLOT_SERVICE    equ 0E4h        ; AH
SLOT_QUERY      equ 00h         ; AL
SLOT_SCAN       equ 01h
SLOT_INFO       equ 02h
SLOT_SELECT     equ 03h
SLOT_RELEASE    equ 04h
SLOT_FUNCTIONS  equ 05h
SLOT_CURRENT    equ 0FFh        ; DL: the current ROM

ST_DONE         equ 0
ST_BAD_FUNCTION equ 1
ST_NOT_READY    equ 2
ST_NO_ROM       equ 3
ST_BAD_INDEX    equ 4

; slot_work_area layout (at offset 0 of the segment in DS).
WA_SIGNATURE    equ 0           ; "BR" once function 01h has run
WA_ROM_COUNT    equ 2
WA_CURRENT      equ 3           ; FFh = none
WA_ROM_LIST     equ 4           ; SOCKETS socket numbers
WA_RECORDS      equ 12          ; SOCKETS socket_records
WA_SIZE         equ WA_RECORDS + SOCKETS * SR_SIZE_OF
WA_PARAS        equ (SOCKETS * 8 + 12 + 15) / 16

; socket_record layout.
SR_PRESENT      equ 0
SR_FLAGS        equ 1
SR_WORD_13      equ 2
SR_MAPPING      equ 4
SR_TYPE         equ 6
SR_SIZE         equ 7
SR_SIZE_OF      equ 8

SR_FLAG_SET     equ 80h         ; write 01h to PORT_SET_FLAG when selected

%if WA_SIZE != 76 || WA_PARAS != 5
  %error "slot_work_area layout changed"
%endif
%if WA_SIZE > WORK_AREA_SIZE
  %error "the work area does not hold the slot service's data"
%endif

; ---------------------------------------------------------------------------
section code
; ---------------------------------------------------------------------------

; report_bus_devices: entry listing the devices on the external bus.
; INP:  [model_code]; option ROMs between BUS_FIRST_SEG and BUS_LAST_SEG
; OUT:  the entry, on model_code 0, 1 and 2 only; one line counted per device
; CHG:  AX, BX, CX, DX, SI, ES
; STT:  DS = data segment
report_bus_devices:
        cmp byte [model_code], 2
        ja .done
        mov dx, text_bus_label
        call print_text
        mov bl, 0                       ; BL = devices found
        mov ax, BUS_FIRST_SEG
.segment:
        mov es, ax
        cmp word [es:0], OPTION_ROM_MARK
        jne .next
        test bl, bl
        jnz .indent
        mov dx, text_colon
        call print_text
.indent:
        inc bl
        inc byte [line_count]
        mov dx, text_bus_line
        call print_text
        cmp word [es:BUS_MAKER_OFS], BUS_MAKER_MARK
        jne .foreign
        mov cl, [es:BUS_NAME_LEN_OFS]
        mov ch, 0
        cmp cx, 1
        jbe .next                       ; no name to show
        dec cx
        mov si, BUS_NAME_OFS
        call print_bytes
        jmp .next
.foreign:
        mov dx, text_non_zarn           ; output directly
        mov ah, DOS_PUT_TEXT
        int INT_DOS
.next:  mov ax, es
        add ax, BUS_SEG_STEP
        cmp ax, BUS_LAST_SEG
        jbe .segment
        test bl, bl
        jnz .end
        mov dx, text_none_found
        call print_text
.end:   call end_entry
.done:  ret

; report_app_roms: entry with the table of application ROMs.
; INP:  [model_code], SS (where the program lies), the ROM slot service
; OUT:  the entry or nothing; the window is off afterwards
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
report_app_roms:
        mov al, 0
        cmp byte [model_code], 5
        jb .own_service
        inc al
.own_service:
        mov [uses_bios_slots], al
        test al, al
        jnz .query
        mov ax, ss                      ; the stack is the highest part
        cmp ax, HIGHEST_SS
        jb .query
        mov dx, text_app_insufficient
        call print_text
        call end_entry
        jmp .release

.query: mov ax, (SLOT_SERVICE << 8) | SLOT_QUERY
        call call_slot_service
        jc .release
        test cl, cl
        jz .release                     ; no slots: nothing to divide by
        mov [sockets], al
        mov ah, 0
        div cl
        test al, al
        jnz .have_per_slot
        inc al                          ; fewer sockets than slots
.have_per_slot:
        mov [per_slot], al

        mov ax, (SLOT_SERVICE << 8) | SLOT_SCAN
        call call_slot_service
        jnc .found
        cmp ah, ST_NO_ROM
        jne .release
        mov dx, text_app_not_present
        call print_text
        call end_entry
        jmp .release

.found: mov [rom_count], al
        call fit_rom_table
        mov dx, text_app_heading
        call print_text
        call end_line
        mov dx, text_app_columns
        call print_text
        call end_line
        mov byte [socket], 0
.socket:
        mov al, [socket]
        cmp al, [sockets]
        jae .table_done
        call print_socket_line
        inc byte [socket]
        jmp .socket
.table_done:
        call end_entry
.release:
        mov ax, (SLOT_SERVICE << 8) | SLOT_RELEASE
        jmp call_slot_service

; fit_rom_table: start the table on a fresh screen unless it fits.
; INP:  [line_count], [sockets]
; OUT:  screen cleared if the sockets and two heading lines would take
;       line_count to PAGE_LINES or more; otherwise [line_count] unchanged
; CHG:  AX
; STT:  DS = data segment
fit_rom_table:
        mov ah, [line_count]
        mov al, ah
        add al, [sockets]
        add al, 2
        mov [line_count], al
        call page_check
        cmp byte [line_count], 0
        je .done                        ; the screen was cleared
        mov [line_count], ah
.done:  ret

; print_socket_line: the table line of one socket.
; INP:  [socket] = s, [model_code], [per_slot], [rom_count]
; OUT:  the line: the slot column, then a row for each ROM that matches
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
print_socket_line:
        mov al, [socket]
        cmp byte [model_code], 1
        jne .have_n
        sub al, 4                       ; model_code 1 shows sockets 4 to 7
        jb .done
.have_n:
        mov ah, 0
        div byte [per_slot]             ; AL = slot - 1, AH = place in slot
        mov byte [continues_slot], 0
        test ah, ah
        jz .starts_slot
        mov byte [continues_slot], 1
        mov cx, 6
        call print_spaces
        jmp .roms
.starts_slot:
        inc al
        mov ah, 0
        mov bx, (4 << 8) | 10
        call print_number
        mov cx, 2
        call print_spaces
.roms:  mov byte [package_no], 0
        mov byte [row_printed], 0
        mov byte [rom_index], 0
.rom:   mov al, [rom_index]
        cmp al, [rom_count]
        jae .line_end
        cli                             ; while the ROM is in the window
        mov dl, al
        mov ax, (SLOT_SERVICE << 8) | SLOT_SELECT
        call call_slot_service
        mov dl, SLOT_CURRENT
        mov ax, (SLOT_SERVICE << 8) | SLOT_INFO
        call call_slot_service
        call match_rom
        mov al, 0
        jc .released
        inc al
.released:
        mov [rom_matched], al
        mov ax, (SLOT_SERVICE << 8) | SLOT_RELEASE
        call call_slot_service
        sti
        cmp byte [rom_matched], 0
        je .next_rom
        call print_rom_row
        mov byte [row_printed], 1
.next_rom:
        inc byte [rom_index]
        jmp .rom
.line_end:
        cmp byte [continues_slot], 0
        je .end_line
        cmp byte [row_printed], 0
        jne .end_line
        mov dl, CR                      ; the next line overwrites the spaces
        mov ah, DOS_PUT_CHAR
        int INT_DOS
        ret
.end_line:
        call end_line
.done:  ret

; match_rom: does the ROM in the window hold socket s, and its row values.
; INP:  ES = window segment W, CX = mapping_word m (both from function 02h),
;       [socket] = s, [package_no], [uses_bios_slots]; the ROM is selected
; OUT:  CF clear = match: row_name, row_type, row_bootable, row_checksum,
;       row_chip_kb, row_multi, row_part, row_parts set; CF set = no match;
;       [package_no] + 1 for a ROM of several chips or of a set
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment, interrupts disabled
match_rom:
        mov [window_seg], es
        mov [mapping], cx
        mov ax, es
        add ax, WINDOW_PARAS - 10h
        mov es, ax                      ; ES = header
        mov byte [row_part], 0
        mov byte [row_multi], 0
        mov byte [row_header_chip], 0
        mov al, [es:RH_CHIPS]
        mov [row_chips], al
        cmp al, 1
        ja .several

        mov al, [es:RH_SET_PARTS]       ; one chip
        cmp al, 1
        jbe .one_socket
        inc byte [package_no]
        mov byte [row_multi], 1
        mov [row_parts], al
        mov al, [es:RH_SET_PART]
        mov [row_part], al
.one_socket:
        mov al, [mapping + 1]
        cmp byte [uses_bios_slots], 0
        jne .have_socket
        mov cl, 4
        shr al, cl                      ; field 3 of the own mapping_word
.have_socket:
        cmp al, [socket]
        jne .no_match
        mov al, [es:RH_SIZE_KB]
        mov ah, 0
        mov cl, 6
        shl ax, cl                      ; KB to paragraphs
        mov bx, [window_seg]
        add bx, WINDOW_PARAS
        sub bx, ax
        mov [row_start], bx             ; at the top of the window
        jmp .matched

.several:
        inc byte [package_no]
        mov byte [row_multi], 1
        mov [row_parts], al
        mov bx, [window_seg]            ; BX = start
        mov dx, [mapping]
        cmp byte [uses_bios_slots], 0
        je .own_fields
        cmp dl, [socket]                ; BIOS: low byte = lower 64 KB
        je .have_start
        add bx, WINDOW_PARAS / 2
        cmp dh, [socket]
        jne .no_match
        jmp .have_start
.own_fields:
        mov ah, [es:RH_SIZE_KB]
        mov cl, 5
        shr ah, cl                      ; AH = quarters the ROM fills
        mov al, 4                       ; AL = fewest quarters for this field
        mov cl, 4
        mov si, RH_CHIP_SUMS
.field: mov ch, dl
        and ch, 0Fh                     ; CH = field for this quarter
        cmp al, 1
        je .last_field                  ; field 3 is always tested
        cmp ah, al
        jb .skip_field
        cmp word [es:si], 0
        je .skip_field                  ; no chip of this ROM for the quarter
        cmp ch, [socket]
        je .have_start
.skip_field:
        add bx, QUARTER_PARAS
        shr dx, cl
        inc si
        inc si
        dec al
        jmp .field
.last_field:
        cmp ch, [socket]
        jne .no_match
        mov byte [row_header_chip], 1   ; its start follows from its size
.have_start:
        mov [row_start], bx

.matched:
        mov al, [es:RH_TYPE]
        mov [row_type], al
        mov al, [es:RH_BOOTABLE]
        mov [row_bootable], al
        call take_rom_name
        mov al, [es:RH_SIZE_KB]         ; chip_kb = size / chips
        mov ah, 0
        mov cl, [row_chips]
        test cl, cl
        jnz .divide
        inc cl
.divide:
        div cl
        mov [row_chip_kb], al
        cmp byte [row_header_chip], 0
        je .summed_from_start
        mov ah, 0                       ; the header chip ends at the top
        mov cl, 6                       ; of the window
        shl ax, cl
        mov bx, [window_seg]
        add bx, WINDOW_PARAS
        sub bx, ax
        mov [row_start], bx
.summed_from_start:
        call sum_chip
        cmp byte [row_multi], 0
        je .done
        cmp byte [row_part], 0
        jne .done
        mov al, [row_chip_kb]           ; part = parts + 1 - chips above it
        mov ah, 0
        mov cl, 6
        shl ax, cl
        test ax, ax
        jz .done                        ; a chip of no size: part not stated
        mov cx, ax
        mov ax, [window_seg]
        add ax, WINDOW_PARAS
        sub ax, [row_start]
        xor dx, dx
        div cx
        mov ah, [row_parts]
        inc ah
        sub ah, al
        mov [row_part], ah
.done:  clc
        ret
.no_match:
        stc
        ret

; take_rom_name: the name field of a row.
; INP:  ES = ROM header
; OUT:  row_name = the long name if valid, else the short name if valid,
;       else "Unnamed ROM"; padded with spaces to LONG_NAME_LEN
; CHG:  AX, CX, SI, DI
; STT:  DS = data segment
take_rom_name:
        push es
        push ds
        pop es
        mov di, row_name
        mov cx, LONG_NAME_LEN
        mov al, ' '
        cld
        rep stosb
        pop es
        mov si, RH_LONG_NAME
        mov cx, LONG_NAME_LEN
        call valid_name
        jnc .copy_rom
        mov si, RH_SHORT_NAME
        mov cx, SHORT_NAME_LEN
        call valid_name
        jnc .copy_rom
        mov si, text_unnamed_rom
        mov di, row_name
        mov cx, text_unnamed_rom_end - text_unnamed_rom
.own:   mov al, [si]
        mov [di], al
        inc si
        inc di
        loop .own
        ret
.copy_rom:
        mov di, row_name
.rom:   mov al, [es:si]
        mov [di], al
        inc si
        inc di
        loop .rom
        ret

; valid_name: is a name field printable?
; INP:  ES:SI = field, CX = length, at least 1
; OUT:  CF clear = every byte from 20h to 7Fh and at least one not a space
; CHG:  AX
valid_name:
        push cx
        push si
        mov ah, 0                       ; AH = bytes other than a space
.next:  mov al, [es:si]
        cmp al, 20h
        jb .invalid
        cmp al, 7Fh
        ja .invalid
        je .counted
        cmp al, ' '
        je .counted_space
.counted:
        inc ah
.counted_space:
        inc si
        loop .next
        test ah, ah
        jz .invalid
        clc
        jmp .done
.invalid:
        stc
.done:  pop si
        pop cx
        ret

; sum_chip: 16-bit sum of the bytes of one chip.
; INP:  [row_start] = its first paragraph, [row_chip_kb] = its size in KB
; OUT:  [row_checksum]
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment; a chip above 64 KB is read as consecutive 64 KB
sum_chip:
        mov bl, [row_chip_kb]
        mov bh, 0
        mov dx, [row_start]
        xor di, di                      ; DI = sum
        test bx, bx
        jz .done
.kb:    mov es, dx
        xor si, si
        mov cx, 1024
        mov ah, 0
.byte:  mov al, [es:si]
        add di, ax
        inc si
        loop .byte
        add dx, 1024 / 16
        dec bx
        jnz .kb
.done:  mov [row_checksum], di
        ret

; print_rom_row: one row of the table after the slot column.
; INP:  the row values set by match_rom, [package_no]
; OUT:  the row printed (no line end)
; CHG:  AX, BX, CX, DX, SI, ES
; STT:  DS = data segment
print_rom_row:
        push ds
        pop es
        mov si, row_name
        mov cx, LONG_NAME_LEN
        call print_bytes
        mov cx, 1
        call print_spaces
        mov dx, text_type_lumivant
        mov al, [row_type]
        cmp al, TYPE_LUMIVANT
        je .type
        mov dx, text_type_msdos
        cmp al, TYPE_MSDOS
        je .type
        mov dx, text_type_unknown
.type:  call print_text
        mov cx, 4
        call print_spaces
        mov dx, text_boot_no
        cmp byte [row_bootable], 0
        je .boot
        mov dx, text_boot_yes
.boot:  call print_text
        mov ax, [row_checksum]
        mov bx, (4 << 8) | 16
        call print_number
        mov cx, 4
        call print_spaces
        mov al, [row_chip_kb]
        mov ah, 0
        mov bx, (3 << 8) | 10
        call print_number
        mov dx, text_size_unit
        call print_text
        cmp byte [row_multi], 0
        je .done
        mov al, [package_no]
        mov ah, 0
        mov bx, (2 << 8) | 10
        call print_number
        mov dx, text_part_open
        call print_text
        mov al, [row_part]
        mov bh, 1
        call print_number
        mov dx, text_part_of
        call print_text
        mov al, [row_parts]
        call print_number
        mov dx, text_part_close
        call print_text
.done:  ret

; call_slot_service: the ROM slot service of this machine.
; INP:  AX = E4xxh, DL as the function needs; [uses_bios_slots]
; OUT:  as slot_service; DS unchanged
; CHG:  as slot_service
; STT:  DS = data segment
call_slot_service:
        push ds
        cmp byte [uses_bios_slots], 0
        mov ds, [work_segment]          ; keeps the flags
        je .own
        int INT_MAKER
        pop ds
        ret
.own:   call slot_service
        pop ds
        ret

; slot_service: the program's own ROM slot service over the socket hardware.
; INP:  AH = E4h, AL = function (00h query, 01h scan, 02h ROM information,
;       03h select ROM, 04h release), DL = ROM index or FFh for 02h and 03h
; OUT:  AH = status (0 done, 1 no such function, 2 work area not initialised,
;       3 no valid ROM, 4 ROM index not below the ROM count), CF = AH not 0
;       00h: AL = sockets, CL = slots, BX = work area paragraphs
;       01h: AL = ROM count
;       02h: AL = size KB, BX = header word 13h, CX = mapping_word,
;            DH = type, DL = ROM index, ES = window segment
;       03h: DL = current ROM
; CHG:  only the outputs
; STT:  DS = work area segment
slot_service:
        cmp al, SLOT_QUERY
        je .query
        cmp al, SLOT_SCAN
        je .scan
        cmp al, SLOT_FUNCTIONS
        jae .bad_function
        cmp word [WA_SIGNATURE], 'BR'
        jne .not_ready
        cmp byte [WA_ROM_COUNT], 0
        je .no_rom
        cmp al, SLOT_RELEASE
        je .release
        push ax
        mov al, dl
        cmp al, SLOT_CURRENT
        jne .index
        mov al, [WA_CURRENT]
.index: cmp al, [WA_ROM_COUNT]
        pop ax
        jae .bad_index
        cmp dl, SLOT_CURRENT
        jne .have_index
        mov dl, [WA_CURRENT]
.have_index:
        cmp al, SLOT_INFO
        je .info
        call slot_select
        jmp .done
.info:  call slot_info
        jmp .done
.query: mov al, SOCKETS
        mov cl, SLOTS
        mov bx, WA_PARAS
        jmp .done
.scan:  call slot_scan
        test al, al
        jnz .done
.no_rom:
        mov ah, ST_NO_ROM
        stc
        ret
.release:
        push ax
        push dx
        mov dx, PORT_WINDOW
        mov al, 0
        out dx, al
        pop dx
        pop ax
.done:  mov ah, ST_DONE
        clc
        ret
.bad_function:
        mov ah, ST_BAD_FUNCTION
        stc
        ret
.not_ready:
        mov ah, ST_NOT_READY
        stc
        ret
.bad_index:
        mov ah, ST_BAD_INDEX
        stc
        ret

; slot_record: the socket_record of a ROM.
; INP:  DL = ROM index below the ROM count
; OUT:  BX = offset of its socket_record, AL = its socket
; CHG:  none but the outputs
; STT:  DS = work area segment
slot_record:
        mov bl, dl
        mov bh, 0
        mov al, [WA_ROM_LIST + bx]
        mov bl, al
        push cx
        mov cl, 3
        shl bx, cl
        pop cx
        add bx, WA_RECORDS
        ret

; slot_info: function 02h.
; INP:  DL = ROM index below the ROM count
; OUT:  AL = size KB, BX = header word 13h, CX = mapping_word, DH = type,
;       DL = ROM index, ES = window segment
; CHG:  only the outputs
; STT:  DS = work area segment
slot_info:
        call slot_record
        mov al, [bx + SR_SIZE]
        mov cx, [bx + SR_MAPPING]
        mov dh, [bx + SR_TYPE]
        mov bx, [bx + SR_WORD_13]
        push ax
        mov ax, WINDOW_SEG
        mov es, ax
        pop ax
        ret

; slot_select: function 03h, show a ROM in the window.
; INP:  DL = ROM index below the ROM count
; OUT:  [WA_CURRENT] = DL; window on; PORT_SET_FLAG from the record's flag;
;       the four quarters from the mapping_word fields, quarter 0 first
; CHG:  none
; STT:  DS = work area segment
slot_select:
        push ax
        push bx
        push cx
        push dx
        mov [WA_CURRENT], dl
        call slot_record
        mov dx, PORT_WINDOW
        mov al, 1
        out dx, al
        mov al, 0
        test byte [bx + SR_FLAGS], SR_FLAG_SET
        jz .flag
        inc al
.flag:  mov dx, PORT_SET_FLAG
        out dx, al
        mov bx, [bx + SR_MAPPING]
        mov dx, PORT_QUARTER_0
        mov cl, 4
.quarter:
        mov al, bl
        and al, 07h
        out dx, al
        shr bx, cl
        inc dx
        cmp dx, PORT_QUARTER_0 + 4
        jne .quarter
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; slot_scan: function 01h, find the valid ROMs and build the work area.
; INP:  the sockets through the window
; OUT:  AL = ROM count; work area rebuilt; window off
; CHG:  AX
; STT:  DS = work area segment
slot_scan:
        push bx
        push cx
        push dx
        push si
        push di
        push es
        mov dx, PORT_WINDOW
        mov al, 1
        out dx, al
        push ds
        pop es
        xor di, di
        mov cx, WA_SIZE / 2
        xor ax, ax
        cld
        rep stosw
        mov word [WA_SIGNATURE], 'BR'
        mov byte [WA_CURRENT], SLOT_CURRENT
        mov bx, WA_RECORDS
        mov ah, 0                       ; AH = socket k
.socket:
        mov al, ah
        mov dx, PORT_QUARTER_0 + 3
        out dx, al
        mov dx, HEADER_SEG
        mov es, dx
        cmp word [es:0], ROM_MARK
        jne .next
        call scan_rom
.next:  add bx, SR_SIZE_OF
        inc ah
        cmp ah, SOCKETS
        jb .socket
        mov dx, PORT_WINDOW
        mov al, 0
        out dx, al
        mov bx, WA_RECORDS              ; list the valid ROMs
        mov si, WA_ROM_LIST
        mov ah, 0
.list:  test byte [bx + SR_PRESENT], 01h
        jz .not_listed
        mov [si], ah
        inc si
        inc byte [WA_ROM_COUNT]
.not_listed:
        add bx, SR_SIZE_OF
        inc ah
        cmp ah, SOCKETS
        jb .list
        mov al, [WA_ROM_COUNT]
        pop es
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        ret

; scan_rom: fill the socket_record of a socket that holds a ROM header.
; INP:  AH = socket k, BX = offset of its socket_record, ES = header,
;       the socket shown in quarter 3
; OUT:  the record; present = 0 when a chip of several is not found
; CHG:  CX, DX, SI, DI
; STT:  DS = work area segment, window on
scan_rom:
        push ax
        mov byte [bx + SR_PRESENT], 1
        mov al, [es:RH_TYPE]
        mov [bx + SR_TYPE], al
        mov al, [es:RH_SIZE_KB]
        mov [bx + SR_SIZE], al
        mov dx, [es:RH_WORD_13]
        mov [bx + SR_WORD_13], dx
        mov dl, ah                      ; DX = k in every field
        mov dh, ah
        mov cl, 4
        shl dh, cl
        or dl, dh
        mov dh, dl
        cmp byte [es:RH_CHIPS], 1
        ja .several
        cmp al, 32
        ja .one_chip
        mov byte [bx + SR_FLAGS], SR_FLAG_SET
.one_chip:
        mov [bx + SR_MAPPING], dx
        pop ax
        ret
.several:
        mov byte [bx + SR_FLAGS], SR_FLAG_SET
        and dx, 0F000h                  ; k in field 3 only
        mov [bx + SR_MAPPING], dx
        mov si, RH_CHIP_SUMS
        mov cl, 0                       ; CL = quarter i
.quarter:
        mov di, [es:si]
        test di, di
        jz .next_quarter                ; no chip for this quarter
        call find_chip
        jnc .found
        mov byte [bx + SR_PRESENT], 0
        jmp .next_quarter
.found: push cx                         ; field i = chip c
        mov ah, 0
        shl cl, 1
        shl cl, 1
        shl ax, cl
        or [bx + SR_MAPPING], ax
        pop cx
.next_quarter:
        inc si
        inc si
        inc cl
        cmp cl, 3
        jb .quarter
        mov al, [es:RH_SIZE_KB]         ; chips of 64 KB fill two quarters:
        mov ah, 0                       ; the one of quarter 0 also quarter 1,
        div byte [es:RH_CHIPS]          ; the header chip also quarter 2
        cmp al, 64
        jb .fields_done
        mov ax, [bx + SR_MAPPING]
        and ax, 0F00Fh
        mov dx, ax
        mov cl, 4
        shl dl, cl
        shr dh, cl
        or ax, dx
        mov [bx + SR_MAPPING], ax
.fields_done:
        pop ax
        ret

; find_chip: the socket whose 32 KB chip has a given word sum.
; INP:  DI = word sum
; OUT:  CF clear: AL = socket c (the first); CF set: none; quarter 2 shows
;       the last socket tried
; CHG:  AL
; STT:  window on; ES = header, kept
find_chip:
        push cx
        push dx
        push si
        push es
        mov dx, QUARTER_2_SEG
        mov es, dx
        mov al, 0
.chip:  mov dx, PORT_QUARTER_0 + 2
        out dx, al
        xor si, si
        xor dx, dx
        mov cx, QUARTER_PARAS * 16 / 2
.word:  add dx, [es:si]
        inc si
        inc si
        loop .word
        cmp dx, di
        je .found
        inc al
        cmp al, SOCKETS
        jb .chip
        stc
        jmp .done
.found: clc
.done:  pop es
        pop si
        pop dx
        pop cx
        ret

; ---------------------------------------------------------------------------
section data
; ---------------------------------------------------------------------------

uses_bios_slots db 0            ; 1 on model_code 5 and 6
sockets         db 0            ; from slot service function 00h
per_slot        db 0            ; sockets per slot
rom_count       db 0            ; from function 01h
socket          db 0            ; socket s of the table line
rom_index       db 0            ; ROM r tried against it
package_no      db 0            ; ROMs of sets met at this socket
continues_slot  db 0            ; 1: the socket is not the first of its slot
row_printed     db 0
rom_matched     db 0

; Values of one table row, set by match_rom.
window_seg      dw 0            ; W
mapping         dw 0            ; m
row_start       dw 0            ; first paragraph of the chip
row_checksum    dw 0
row_chips       db 0            ; header byte 85h
row_type        db 0
row_bootable    db 0
row_chip_kb     db 0
row_multi       db 0            ; 1: several chips or part of a set
row_header_chip db 0            ; 1: the header chip of several, matched by field 3
row_part        db 0
row_parts       db 0
row_name        times LONG_NAME_LEN db ' '

text_bus_label  db "Active External Bus Device(s)$"
text_colon      db ":$"
text_bus_line   db CR, LF, "    $"
text_non_zarn   db "Attached non-Zarn peripheral$"
text_none_found db " .... None Found$"
text_app_not_present db "Application ROMs ............... Not Present$"
text_app_insufficient db "Application ROMs ............... Insufficient memory to test$"
text_app_heading db "Application ROMs:$"
text_app_columns db "  Slot     Name            Type    Bootable Checksum  Size   Package$"
text_type_lumivant db "Lumivant$"
text_type_msdos db "MS-DOS  $"
text_type_unknown db "Unknown $"
text_boot_no    db " No      $"
text_boot_yes   db "Yes      $"
text_size_unit  db "K     $"
text_part_open  db " ($"
text_part_of    db " of $"
text_part_close db ")$"
text_unnamed_rom db "Unnamed ROM"
text_unnamed_rom_end:
