; Reads D:\PATTERNS.TXT (one DOS path a line) and writes D:\RESULTS.TXT, so
; that drive C: holds nothing of its own: for each
; path, what find first/next (4Eh/4Fh) gives with attribute masks 00h and
; 10h, and what get attributes (4300h), change directory (3Bh) and open
; (3D00h) answer. Every failure shows as its DOS error code in hex.
bits 16
org 100h

BUFSIZE equ 8000h

start:
        mov ax, 3D00h
        mov dx, list_name
        int 21h
        jc quit_error
        mov bx, ax
        mov ah, 3Fh
        mov cx, BUFSIZE - 1
        mov dx, buffer
        int 21h
        jc quit_error
        mov di, buffer
        add di, ax
        mov byte [di], 0
        mov ah, 3Eh
        int 21h
        mov ah, 3Ch
        xor cx, cx
        mov dx, out_name
        int 21h
        jc quit_error
        mov [out_handle], ax
        mov ah, 1Ah
        mov dx, dta
        int 21h
        mov si, buffer
next_line:
        cmp byte [si], 0
        je quit
        mov di, si
scan:
        mov al, [di]
        cmp al, 0
        je end_of_line
        cmp al, 13
        je end_of_line
        cmp al, 10
        je end_of_line
        inc di
        jmp scan
end_of_line:
        mov [line_end_char], al
        mov byte [di], 0
        mov [line_end], di
        cmp di, si
        je skip_line
        mov [line], si
        call probe
skip_line:
        mov si, [line_end]
        cmp byte [line_end_char], 0
        je quit
        inc si
        jmp next_line
quit:
        mov bx, [out_handle]
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
quit_error:
        mov ax, 4C01h
        int 21h

; One path: its line, then each call's answers.
probe:
        mov al, 'P'
        call put_tag
        mov si, [line]
        call put_string
        call put_newline
        mov al, 'F'
        xor cx, cx
        call find_all
        mov al, 'D'
        mov cx, 10h
        call find_all
        mov ax, 4300h
        mov dx, [line]
        int 21h
        mov bl, 'A'
        call put_outcome
        mov ah, 3Bh
        mov dx, [line]
        int 21h
        mov bl, 'C'
        call put_outcome
        mov ah, 3Bh
        mov dx, root
        int 21h
        mov ax, 3D00h
        mov dx, [line]
        int 21h
        pushf
        push ax
        jc .not_open
        mov bx, ax
        mov ah, 3Eh
        int 21h
.not_open:
        pop ax
        popf
        mov bl, 'O'
        call put_outcome
        ret

; Find first/next with mask CX, tag AL: "AL NAME" for each entry found,
; then "AL! CODE" for the code that ended the search.
find_all:
        mov [find_tag], al
        mov ah, 4Eh
        mov dx, [line]
        int 21h
.loop:
        jc .end
        mov al, [find_tag]
        call put_tag
        mov si, dta + 30
        call put_string
        call put_newline
        mov ah, 4Fh
        int 21h
        jmp .loop
.end:
        mov bl, [find_tag]
        stc
        call put_outcome
        ret

; "BL ok" when the carry flag is clear, else "BL! AX" in hex.
put_outcome:
        jc .failed
        mov al, bl
        call put_tag
        mov si, ok_text
        call put_string
        call put_newline
        ret
.failed:
        push ax
        mov [tag_text], bl
        mov byte [tag_text + 1], '!'
        mov byte [tag_text + 2], ' '
        mov si, tag_text
        mov cx, 3
        call put_bytes
        pop ax
        call put_hex
        call put_newline
        ret

; "AL " at the start of a line.
put_tag:
        mov [tag_text], al
        mov byte [tag_text + 1], ' '
        mov si, tag_text
        mov cx, 2
        call put_bytes
        ret

put_hex:
        mov cx, 4
        mov di, hex_text
.digit:
        rol ax, 4
        mov bx, ax
        and bx, 0Fh
        mov dl, [hex_digits + bx]
        mov [di], dl
        inc di
        loop .digit
        mov si, hex_text
        mov cx, 4
        call put_bytes
        ret

put_newline:
        mov si, newline
        mov cx, 2
        call put_bytes
        ret

; The NUL-terminated text at SI.
put_string:
        mov di, si
.count:
        cmp byte [di], 0
        je .write
        inc di
        jmp .count
.write:
        mov cx, di
        sub cx, si
        call put_bytes
        ret

; CX bytes at SI to the results file.
put_bytes:
        push ax
        push bx
        push dx
        mov ah, 40h
        mov bx, [out_handle]
        mov dx, si
        int 21h
        pop dx
        pop bx
        pop ax
        ret

list_name db 'D:\PATTERNS.TXT', 0
out_name db 'D:\RESULTS.TXT', 0
root db '\', 0
ok_text db 'ok', 0
newline db 13, 10
hex_digits db '0123456789ABCDEF'
hex_text times 4 db 0
tag_text times 3 db 0
find_tag db 0
line_end_char db 0
out_handle dw 0
line dw 0
line_end dw 0
dta times 128 db 0
buffer:
