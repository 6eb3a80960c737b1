; SPDX-License-Identifier: MIT
; memory.asm: the conventional, expanded (EMS) and extended memory entries.
; Included by cfgscan.asm; adds to its code and data sections.
;
; Expanded memory is found by the first of three methods that answers: a
; loaded EMS driver, the maker's BIOS service, or the EMS board itself,
; tested through its page register and page window.

INT_MEMORY_SIZE equ 12h
INT_EMS         equ 67h
EMS_NAME_OFS    equ 0Ah         ; driver name in the vector's segment
EMS_PAGE_COUNT  equ 42h
EMS_VERSION     equ 46h
EMS_MAPPABLE    equ 5800h
EMS_VERSION_4   equ 40h
EMS_ARRAY_BYTES equ 1024        ; 256 entries of 4 bytes
MAKER_EMS       equ 0E440h      ; CX = KB
MAKER_EXTENDED  equ 0E441h      ; CX = KB
EXTENDED_FREE   equ 88h         ; INT 15h: AX = KB

PORT_EMS_PAGE   equ 258h
EMS_WINDOW_SEG  equ 0E000h
EMS_FIRST_PAGE  equ 80h
EMS_PAGES       equ 128

section code

; report_conventional: conventional memory, as a nominal size or the exact
; BIOS figure, and what is free from the environment block up.
; INP:  INT 12h, [psp_segment]
; OUT:  entry printed; [conventional_kb]
; CHG:  AX, BX, CX, DX, ES
; STT:  DS = data segment
report_conventional:
        mov es, [psp_segment]
        mov cx, [es:2Ch]                ; CX = environment segment
        mov dx, text_conventional
        call print_text
        int INT_MEMORY_SIZE
        add ax, 127
        mov bl, 7                       ; u = (k + 127) / 128, k below 64 MB
.shift: shr ax, 1
        dec bl
        jnz .shift
        mov dx, 128
        cmp ax, 1
        jbe .nominal
        mov dx, 256
        cmp ax, 2
        je .nominal
        mov dx, 512
        cmp ax, 4
        je .nominal
        mov dx, 640
        cmp ax, 5
        je .nominal
        int INT_MEMORY_SIZE             ; 3 or 6 and above: the exact figure
        mov dx, ax
.nominal:
        mov [conventional_kb], dx
        mov ax, dx
        mov bx, (84h << 8) | 10
        call print_number
        mov dx, text_total_k
        call print_text
        call to_column_48
        mov ax, [conventional_kb]       ; (KB x 64 - environment) / 64
        mov dx, 64
        mul dx
        sub ax, cx
        mov cl, 6
        shr ax, cl
        call print_number
        mov dx, text_free_k
        call print_text
        jmp end_entry

; probe_ems: expanded memory from the driver, the BIOS or the board, then
; its entry when there is any.
; INP:  [conventional_kb]
; OUT:  [ems_total_kb], [ems_free_kb]; entry printed when the total is not 0
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
probe_ems:
        call ems_from_driver
        jnc .entry
        mov ax, MAKER_EMS
        int INT_MAKER
        jc .board
        mov [ems_total_kb], cx
        jmp .entry
.board: call ems_board_pages
        mov cl, 4
        shl ax, cl                      ; 16 KB pages
        mov [ems_total_kb], ax
.entry: mov ax, [ems_total_kb]
        test ax, ax
        jz .done
        mov dx, text_ems
        call print_text
        mov bx, (85h << 8) | 10
        call print_number
        mov dx, text_total_k
        call print_text
        call to_column_48
        mov ax, [ems_free_kb]
        call print_number
        mov dx, text_free_k
        call print_text
        jmp end_entry
.done:  ret

; ems_from_driver: the totals from a loaded EMS driver; from version 4.0 on,
; less the pages that back conventional memory.
; INP:  the INT 67h vector, [conventional_kb]
; OUT:  CF clear = a driver answered, [ems_total_kb] and [ems_free_kb] set;
;       CF set = no driver
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment
ems_from_driver:
        mov ax, (DOS_GET_VECTOR << 8) | INT_EMS
        int INT_DOS
        mov di, EMS_NAME_OFS
        mov si, text_ems_driver
        mov cx, 8
        cld
        repe cmpsb
        jne .none
        mov ah, EMS_PAGE_COUNT
        int INT_EMS
        test ah, ah
        jnz .none
        mov cl, 4
        shl dx, cl
        mov [ems_total_kb], dx
        shl bx, cl
        mov [ems_free_kb], bx
        mov ah, EMS_VERSION
        int INT_EMS
        test ah, ah
        jnz .done
        and al, 0F0h
        cmp al, EMS_VERSION_4
        jb .done
        push ds
        pop es
        mov di, ems_mappable + BUFFERS_OFS
        mov ax, EMS_MAPPABLE
        int INT_EMS
        test ah, ah
        jnz .done
        mov ax, [conventional_kb]       ; AX = top of conventional memory
        mov dx, 64
        mul dx
        xor bx, bx                      ; BX = pages below it
        mov si, ems_mappable + BUFFERS_OFS
        jcxz .count_done
.count: cmp [si], ax
        jae .above
        inc bx
.above: add si, 4
        loop .count
.count_done:
        push bx
        mov ah, EMS_PAGE_COUNT
        int INT_EMS
        pop bx
        test ah, ah
        jnz .done
        sub dx, bx
        mov cl, 4
        shl dx, cl
        mov [ems_total_kb], dx
.done:  clc
        ret
.none:  stc
        ret

; ems_board_pages: count the pages of an EMS board. Each page number from
; FFh down to 80h gets a mark in the window at E000h (its old word saved);
; then from 80h up each page must still hold its mark, and gets its word
; back. A board whose 128 page numbers all hold their marks has 128 pages.
; INP:  port 258h, the window at E000h:0000
; OUT:  AX = number of pages; the page register as found
; CHG:  AX, BX, CX, DX, DI, ES
; STT:  DS = data segment; interrupts enabled
ems_board_pages:
        mov ax, EMS_WINDOW_SEG
        mov es, ax
        mov dx, PORT_EMS_PAGE
        in al, dx
        mov ah, al
        push ax                         ; the page register as found
        mov al, 0FFh                    ; AL = page number
        mov di, ems_save_table + BUFFERS_OFS + 2 * (EMS_PAGES - 1)
.mark:  out dx, al
        mov bx, [es:0]
        mov [di], bx
        mov bl, al
        mov bh, al
        not bh
        mov [es:0], bx
        dec di
        dec di
        dec al
        cmp al, EMS_FIRST_PAGE - 1
        jne .mark
        mov al, EMS_FIRST_PAGE
        mov di, ems_save_table + BUFFERS_OFS
        mov cx, EMS_PAGES
.check: out dx, al
        mov bl, al
        mov bh, al
        not bh
        cmp [es:0], bx
        jne .counted
        mov bx, [di]
        mov [es:0], bx
        inc di
        inc di
        inc al
        loop .check
        mov cx, EMS_PAGES               ; every page number held its mark
        jmp .restore
.counted:
        mov cl, al                      ; the first page that failed
        and cx, 7Fh
.restore:
        pop ax
        mov al, ah
        out dx, al
        mov ax, cx
        ret

; report_extended: extended memory less what expanded memory takes, on
; model_code 5 and 6.
; INP:  [model_code], [ems_total_kb], [conventional_kb], INT 15h
; OUT:  entry printed, or nothing
; CHG:  AX, BX, CX, DX
; STT:  DS = data segment
report_extended:
        cmp byte [model_code], 5
        jb .done
        mov ax, MAKER_EXTENDED
        int INT_MAKER
        jc .done
        mov ax, [ems_total_kb]
        cmp ax, 0FFFFh
        jne .less_ems
        xor ax, ax
.less_ems:
        sub cx, ax
        jb .done                        ; all of it is expanded memory
        mov ax, [conventional_kb]
        sub ax, 640
        jbe .counted
        sub cx, ax
        jb .done
.counted:
        jcxz .done
        mov dx, text_extended
        call print_text
        mov ax, cx
        mov bx, (84h << 8) | 10
        call print_number
        mov dx, text_total_k
        call print_text
        call to_column_48
        mov ah, EXTENDED_FREE
        int INT_MAKER
        mov bx, (84h << 8) | 10
        call print_number
        mov dx, text_free_k
        call print_text
        jmp end_entry
.done:  ret

section data

conventional_kb dw 0            ; as the report states it
ems_total_kb    dw 0            ; less the pages backing conventional memory
ems_free_kb     dw 0            ; 0 when the source gives no figure

text_conventional db "Conventional RAM ............... $"
text_ems        db "EMS Memory ..................... $"
text_extended   db "Extended Memory ................ $"
text_total_k    db "K total$"
text_free_k     db "K free$"
text_ems_driver db "EMMXXXX0"
