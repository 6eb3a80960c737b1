; SPDX-License-Identifier: MIT
; modem.asm: the modem probe on the serial port at 3F8h and its entry.
; Included by cfgscan.asm; adds to its code and data sections.
;
; The probe runs once at start-up. It saves the UART, programs it for
; 1200 bit/s, talks to a Hayes-compatible modem with AT commands (all
; polled, timed in ticks of tick_count), and puts the UART back exactly as
; it found it.

INT_SERIAL      equ 14h
SERIAL_MAKER_INIT equ 80h       ; AH; DX = 0, CX = 0

UART_DATA       equ 3F8h        ; divisor latch low while LCR bit 7 is set
UART_IER        equ 3F9h        ; divisor latch high while LCR bit 7 is set
UART_LCR        equ 3FBh
UART_MCR        equ 3FCh
UART_LSR        equ 3FDh
LCR_DIVISOR     equ 80h
LCR_8N2         equ 07h
MCR_DTR_RTS     equ 03h
LSR_DATA_READY  equ 01h
LSR_THR_EMPTY   equ 20h
DIVISOR_1200    equ 96          ; with the usual 1.8432 MHz clock

PORT_SERIAL_A   equ 425h
PORT_SERIAL_B   equ 424h
PORT_SERIAL_OFF equ 427h        ; 00h when the BIOS does not list 3F8h
COM1_BASE       equ 3F8h
SERIAL_TABLE_WORDS equ 4        ; 0040h:0000 to 0040h:0007

QUIET_TICKS     equ 9           ; uart_flush: this long with nothing received
REPLY_LIMIT     equ 20          ; a line of this many characters fails
CHECKSUM_LEN    equ 7

section code

; wait_ticks: wait for a number of timer ticks.
; INP:  AL = ticks;  OUT:  none;  CHG:  AX
; STT:  DS = data segment; interrupts enabled
wait_ticks:
        mov ah, 0
        mov word [tick_count], 0
.wait:  cmp [tick_count], ax
        jb .wait
        ret

; uart_flush: read and drop what the modem sends until it has been quiet
; for QUIET_TICKS ticks.
; INP:  none;  OUT:  none;  CHG:  AL, DX
; STT:  DS = data segment; interrupts enabled
uart_flush:
        mov word [tick_count], 0
.poll:  mov dx, UART_LSR
        in al, dx
        test al, LSR_DATA_READY
        jz .quiet
        mov dx, UART_DATA
        in al, dx
        mov word [tick_count], 0
        jmp .poll
.quiet: cmp word [tick_count], QUIET_TICKS
        jb .poll
        ret

; uart_send: send a text, each character once the transmitter is empty.
; INP:  SI = "$"-terminated text
; OUT:  CF set when the transmitter stayed full for 65,536 status reads
; CHG:  AX, CX, DX, SI
; STT:  DS = data segment
uart_send:
.next:  mov ah, [si]
        cmp ah, '$'
        je .done
        mov dx, UART_LSR
        mov cx, POLL_LIMIT
.poll:  in al, dx
        test al, LSR_THR_EMPTY
        loopz .poll
        jz .failed
        mov al, ah
        mov dx, UART_DATA
        out dx, al
        inc si
        jmp .next
.done:  clc
        ret
.failed:
        stc
        ret

; uart_read_line: one reply line, within a time limit for the whole line.
; Line feeds are ignored, carriage returns before the first character are
; skipped; the line ends with the first carriage return after it. No more
; than the buffer holds is stored; the rest of the line is read and dropped.
; INP:  DI = buffer, CL = its size (at most REPLY_LIMIT), AL = limit in ticks
; OUT:  CF clear = a line came, [reply_length] = characters stored;
;       CF set = the limit passed, or REPLY_LIMIT characters arrived
; CHG:  AX, BX, DX
; STT:  DS = data segment; interrupts enabled
uart_read_line:
        mov ah, 0
        mov bx, ax                      ; BX = limit
        mov byte [reply_length], 0
        mov byte [reply_received], 0
        mov word [tick_count], 0
.wait:  mov dx, UART_LSR
        in al, dx
        test al, LSR_DATA_READY
        jnz .byte
        cmp [tick_count], bx
        jb .wait
        stc
        ret
.byte:  mov dx, UART_DATA
        in al, dx
        cmp al, LF
        je .wait
        cmp al, CR
        jne .character
        cmp byte [reply_length], 0
        je .wait                        ; an empty line before the reply
        clc
        ret
.character:
        mov ah, [reply_length]
        cmp ah, cl
        jae .count                      ; the buffer is full: dropped
        push bx
        mov bl, ah
        mov bh, 0
        mov [di + bx], al
        pop bx
        inc byte [reply_length]
.count: inc byte [reply_received]
        cmp byte [reply_received], REPLY_LIMIT
        jb .wait
        stc
        ret

; probe_modem: the AT dialogue with a modem on the serial port at 3F8h.
; INP:  the BIOS serial port table, the UART and what the modem answers
; OUT:  [modem_found] = FFh when the whole dialogue succeeded, otherwise 0;
;       the identity reply and the checksum field; the UART as found
; CHG:  AX, BX, CX, DX, SI, DI, ES
; STT:  DS = data segment; interrupts enabled
probe_modem:
        mov byte [modem_found], 0
        cli
        mov ax, BIOS_DATA_SEG
        mov es, ax
        xor bx, bx
        mov byte [com1_listed], 0
.listed:
        cmp word [es:bx], COM1_BASE
        jne .next_port
        mov byte [com1_listed], 0FFh
.next_port:
        inc bx
        inc bx
        cmp bx, 2 * SERIAL_TABLE_WORDS
        jb .listed
        mov dx, UART_MCR
        in al, dx
        mov [saved_uart + 0], al
        mov dx, UART_LCR
        in al, dx
        mov [saved_uart + 1], al
        mov dx, UART_IER
        in al, dx
        mov [saved_uart + 2], al
        mov dx, UART_LCR
        mov al, LCR_DIVISOR
        out dx, al
        mov dx, UART_DATA
        in al, dx
        mov [saved_uart + 3], al
        inc dx
        in al, dx
        mov [saved_uart + 4], al
        sti

        mov ah, SERIAL_MAKER_INIT
        xor dx, dx
        xor cx, cx
        int INT_SERIAL
        mov al, 01h
        mov dx, PORT_SERIAL_A
        out dx, al
        mov al, 00h
        mov dx, PORT_SERIAL_B
        out dx, al

        mov dx, UART_LCR                ; 1200 bit/s, 8 data bits, 2 stop bits
        mov al, LCR_DIVISOR
        out dx, al
        mov dx, UART_DATA
        mov al, DIVISOR_1200
        out dx, al
        mov al, 3
        call wait_ticks
        mov dx, UART_IER                ; divisor latch high
        mov al, 0
        out dx, al
        mov dx, UART_LCR
        out dx, al
        mov dx, UART_IER
        out dx, al
        mov dx, UART_LCR
        mov al, LCR_8N2
        out dx, al
        mov dx, UART_MCR
        mov al, MCR_DTR_RTS
        out dx, al

        mov si, text_at_reset
        call uart_flush
        call uart_send
        jc .clean_up
        mov al, 36
        call wait_ticks
        mov si, text_at_quiet
        call uart_flush
        call uart_send
        jc .clean_up
        mov al, 1
        call wait_ticks
        mov si, text_at_identity
        mov di, identity_reply
        mov cl, REPLY_LIMIT
        mov al, 10
        call modem_command
        jc .clean_up
        mov si, text_at_checksum
        mov di, checksum_field
        mov cl, CHECKSUM_LEN
        mov al, 18
        call modem_command
        jc .clean_up
        call uart_flush
        mov ax, [identity_reply]
        cmp ax, '24'
        je .reset
        cmp ax, '48'
        je .reset
        cmp ax, '96'
        je .reset
        cmp ax, '12'
        jne .clean_up
        mov si, text_at_loop
        call uart_send
        jc .clean_up
        mov di, status_reply
        mov cl, REPLY_LIMIT
        mov al, 72
        call uart_read_line
        jc .clean_up
        mov dx, UART_MCR                ; DTR and RTS off for a moment
        mov al, 0
        out dx, al
        mov al, 16
        call wait_ticks
        mov dx, UART_MCR
        mov al, MCR_DTR_RTS
        out dx, al
        cmp byte [reply_length], 2
        ja .clean_up
        cmp word [status_reply], 'OK'
        je .reset
        cmp byte [status_reply], '1'
        jne .clean_up
.reset: mov si, text_at_reset
        mov di, status_reply
        mov cl, REPLY_LIMIT
        mov al, 20
        call modem_command
        jc .clean_up
        mov byte [modem_found], 0FFh

.clean_up:
        call uart_flush
        cli
        cmp byte [com1_listed], 0
        jne .restore
        mov dx, PORT_SERIAL_OFF
        mov al, 00h
        out dx, al
.restore:
        mov dx, UART_LCR
        mov al, LCR_DIVISOR
        out dx, al
        mov dx, UART_DATA
        mov al, [saved_uart + 3]
        out dx, al
        inc dx
        mov al, [saved_uart + 4]
        out dx, al
        mov dx, UART_LCR
        mov al, [saved_uart + 1]
        out dx, al
        mov dx, UART_IER
        mov al, [saved_uart + 2]
        out dx, al
        mov dx, UART_MCR
        mov al, [saved_uart + 0]
        out dx, al
        sti
        ret

; modem_command: flush, send a command and read its reply line.
; INP:  SI = command, DI = buffer, CL = its size, AL = limit in ticks
; OUT:  CF as uart_send and uart_read_line
; CHG:  AX, BX, CX, DX, SI
; STT:  DS = data segment; interrupts enabled
modem_command:
        mov bh, al
        call uart_flush
        push cx
        call uart_send
        pop cx
        jc .done
        mov al, bh
        call uart_read_line
.done:  ret

; report_modem: the modem's speed and checksum, or "Not Present".
; INP:  [modem_found], the identity reply, the checksum field
; OUT:  entry printed;  CHG:  CX, DX, SI, ES
; STT:  DS = data segment
report_modem:
        mov dx, text_modem
        call print_text
        cmp byte [modem_found], 0FFh
        jne .absent
        push ds
        pop es
        mov si, identity_reply
        mov cx, 2
        call print_bytes
        mov dx, text_modem_line
        call print_text
        jmp end_entry
.absent:
        mov dx, text_not_present
        call print_text
        jmp end_entry

section data

modem_found     db 0            ; FFh: the modem answered the whole dialogue
com1_listed     db 0            ; FFh: the BIOS lists a port at 3F8h
saved_uart      db 0, 0, 0, 0, 0        ; MCR, LCR, IER, divisor low, high
reply_length    db 0            ; characters stored by the last line read
reply_received  db 0            ; characters the last line brought
identity_reply  times REPLY_LIMIT db 0
status_reply    times REPLY_LIMIT db 0

text_at_reset   db "ATZ", CR, "$"
text_at_quiet   db "ATE0V0Q0", CR, "$"
text_at_identity db "ATI", CR, "$"
text_at_checksum db "ATI1", CR, "$"
text_at_loop    db "ATS16=1A", CR, "$"
text_modem      db "Modem .......................... $"
text_modem_line db "00 Baud      Checksum = "
checksum_field  times CHECKSUM_LEN db " "
                db "$"
text_not_present db "Not Present$"
